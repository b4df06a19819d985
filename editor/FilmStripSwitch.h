#pragma once

#include "FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

// An on/off switch drawn from a two-frame image laid side by side: left off, right on. It shows
// the on frame exactly while its toggle state is on, at the frame's native size.
class FilmStripSwitch : public juce::ToggleButton
{
public:
    explicit FilmStripSwitch (const juce::String& name);

    FilmStrip buttonStrip; // two frames side by side, assigned by the owner; null draws nothing

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripSwitch)
};
