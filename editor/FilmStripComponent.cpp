/*
 * Maps an atomic value to one frame of a strip and draws it: refresh reads the value and repaints
 * only when the frame changes, while paint draws whichever frame refresh or setFilmStrip chose
 * last.
 */
#include "FilmStripComponent.h"

FilmStripComponent::FilmStripComponent (std::atomic<float>& valueToShow, float opacityToUse)
    : valueSource (valueToShow), opacity (opacityToUse)
{
    // Clicks pass through to the panel beneath.
    setInterceptsMouseClicks (false, false);
}

void FilmStripComponent::setFilmStrip (const FilmStrip& strip)
{
    filmStrip = strip;
    shownFrame = getFrameToShow();
    repaint();
}

int FilmStripComponent::frameForValue (float value, int frames)
{
    if (frames <= 0)
        return 0;

    // NaN fails the comparison and shows frame 0, like silence.
    const auto v = value > 0.0f ? value : 0.0f;
    const auto last = frames - 1;
    // With 10 frames, 0.35 scales to 3.5 and shows frame 3; 1.0 scales to 10, which is not below
    // 9, so it shows frame 9.
    const auto scaled = v * static_cast<float> (frames);
    return scaled < static_cast<float> (last) ? static_cast<int> (scaled) : last;
}

int FilmStripComponent::getFrameToShow() const
{
    return frameForValue (valueSource.load (std::memory_order_relaxed), filmStrip.getNumFrames());
}

void FilmStripComponent::refresh()
{
    const auto frame = getFrameToShow();
    if (frame != shownFrame)
    {
        shownFrame = frame;
        repaint();
    }
}

void FilmStripComponent::paint (juce::Graphics& g)
{
    g.setOpacity (opacity);
    filmStrip.drawFrame (g, shownFrame, getLocalBounds());
}
