#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstddef>

// Shows a value the audio thread publishes (normally 0 to 1) as one frame of a vertical image
// strip, scaled into the component. It polls the value on a timer and repaints only when the
// frame to show changes, so a steady display costs nothing.
class FilmStripComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 33;

    FilmStripComponent (std::atomic<float>& valueToShow, float opacity);
    ~FilmStripComponent() override;

    // The strip holds numFrames frames stacked from the top; a null image draws nothing.
    void setFilmStrip (const juce::Image& strip, std::size_t numFrames);

    // Negative values show frame 0, 1 and above the last frame.
    static int frameForValue (float value, std::size_t numFrames);

    // The frame the current value asks for.
    int getFrameToShow() const;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    std::atomic<float>& valueSource;
    juce::Image filmStrip;
    std::size_t numFrames = 0;
    const float opacity;
    int paintedFrame = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripComponent)
};
