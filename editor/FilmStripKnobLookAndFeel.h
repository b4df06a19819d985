#pragma once

#include "FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a rotary slider as one frame of a vertical strip of 127 frames. The frame follows the
// value linearly, not the slider's (possibly skewed) position, so that the printed scale around
// a knob reads in the parameter's own units. The frame fills the slider, whose bounds are the
// frame's size. The value bubble shown while dragging gets the panel's colours.
class FilmStripKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr int lastFrame = 126;

    // The three knob sizes of the panel, by role.
    enum class Role
    {
        small,  // side-chain gain, frequency and Q, wet/dry, input and output gain
        medium, // low-cut
        large   // threshold (COMPRESS)
    };

    explicit FilmStripKnobLookAndFeel (Role role);

    // ceil (126 × (value − min) / (max − min)), within 0 to 126.
    static int frameForValue (double value, double minimum, double maximum);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;

    FilmStrip filmStrip; // null when the artwork does not decode: the knob then draws nothing

private:
    const juce::Rectangle<int> frameBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnobLookAndFeel)
};
