#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The style of the preset box and the oversampling selector: a box with no background or
// outline of its own (the panel's recess shows through) and a dark grey popup menu.
class PresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 popupBackgroundArgb = 0xff3e4042;

    PresetLookAndFeel();
    ~PresetLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    float cornerSize = 0.0f; // corner radius of the menu's filled areas

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLookAndFeel)
};
