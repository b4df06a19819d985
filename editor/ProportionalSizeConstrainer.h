#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the window at the panel's aspect ratio, no larger than its size limits. Dragging one
// edge lets that edge lead, as JUCE does; a size asked for in both directions at once (the
// resize corner) gets the largest proportional size that fits inside it. Where the host alone
// sizes the window (LV2 hosts), the window takes whatever size the host gives and the editor
// fits its panel inside, so the panel is never cut off and never leaves part of it unpainted.
class ProportionalSizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    ProportionalSizeConstrainer();

    void setTakesAnySize (bool shouldTakeAnySize) { takesAnySize = shouldTakeAnySize; }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;

private:
    bool takesAnySize = false;
};
