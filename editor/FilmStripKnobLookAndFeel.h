#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a rotary slider as one frame of a vertical image strip of 127 frames. The frame follows
// the value linearly, not the slider's (possibly skewed) position, so that the printed scale
// around a knob reads in the parameter's own units. The frame is drawn at its native size at the
// slider's top-left corner: a knob's bounds are its frame size.
class FilmStripKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr int lastFrame = 126;

    FilmStripKnobLookAndFeel (const void* pngData, int pngSize, int frameWidth, int frameHeight);

    // ceil (126 × (value − min) / (max − min)), within 0 to 126.
    static int frameForValue (double value, double minimum, double maximum);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Image filmStrip; // null when the artwork does not decode: the knob then draws nothing

private:
    const int frameWidth, frameHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnobLookAndFeel)
};

// The six small knobs: 21 × 22 frames.
class CustomLookAndFeel : public FilmStripKnobLookAndFeel
{
public:
    CustomLookAndFeel();
};

// The low-cut knob: 52 × 53 frames.
class CustomLookAndFeel2 : public FilmStripKnobLookAndFeel
{
public:
    CustomLookAndFeel2();
};

// The threshold knob: 110 × 116 frames.
class CustomLookAndFeel3 : public FilmStripKnobLookAndFeel
{
public:
    CustomLookAndFeel3();
};
