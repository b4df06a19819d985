#pragma once

#include "FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A push button drawn from a two-frame image laid side by side: left up, right pressed. The
// component is as wide as the whole image and paints the face, scaled, into its left half; the
// right half is transparent and lets clicks through to whatever lies beneath it.
class FilmStripButton : public juce::Button
{
public:
    explicit FilmStripButton (const juce::String& name);

    // Only the face takes the mouse.
    bool hitTest (int x, int y) override;

    FilmStrip buttonStrip; // two frames side by side, assigned by the owner; null draws nothing

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripButton)
};
