#pragma once

#include "FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// Shows a value the audio thread publishes (normally 0 to 1) as one frame of a vertical image
// strip, scaled into the component. Its owner calls refresh regularly; it repaints only when
// the frame to show changes, so a steady display costs nothing.
class FilmStripComponent : public juce::Component
{
public:
    static constexpr int refreshIntervalMs = 33;

    FilmStripComponent (std::atomic<float>& valueToShow, float opacity);

    // A null strip draws nothing.
    void setFilmStrip (const FilmStrip& strip);

    // Negative values show frame 0, 1 and above the last frame.
    static int frameForValue (float value, int numFrames);

    // The frame the current value asks for, and the one on screen.
    int getFrameToShow() const;
    int getShownFrame() const { return shownFrame; }

    // Takes up the current value; repaints when its frame differs from the one shown.
    void refresh();

    void paint (juce::Graphics&) override;

private:
    std::atomic<float>& valueSource;
    FilmStrip filmStrip;
    const float opacity;
    int shownFrame = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripComponent)
};
