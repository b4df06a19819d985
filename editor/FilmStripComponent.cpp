#include "FilmStripComponent.h"

FilmStripComponent::FilmStripComponent (std::atomic<float>& valueToShow, float opacityToUse)
    : valueSource (valueToShow), opacity (opacityToUse)
{
    setInterceptsMouseClicks (false, false);
}

FilmStripComponent::~FilmStripComponent()
{
    stopTimer();
}

void FilmStripComponent::setFilmStrip (const juce::Image& strip, std::size_t frames)
{
    filmStrip = strip;
    numFrames = frames;
    paintedFrame = -1;
    repaint();
}

int FilmStripComponent::frameForValue (float value, std::size_t frames)
{
    if (frames == 0)
        return 0;

    // NaN fails the comparison and shows frame 0, like silence.
    const auto v = value > 0.0f ? value : 0.0f;
    const auto last = static_cast<int> (frames) - 1;
    const auto scaled = v * static_cast<float> (frames);
    return scaled < static_cast<float> (last) ? static_cast<int> (scaled) : last;
}

int FilmStripComponent::getFrameToShow() const
{
    return frameForValue (valueSource.load (std::memory_order_relaxed), numFrames);
}

void FilmStripComponent::paint (juce::Graphics& g)
{
    paintedFrame = getFrameToShow();
    if (filmStrip.isNull() || numFrames == 0)
        return;

    const auto frameHeight = filmStrip.getHeight() / static_cast<int> (numFrames);
    g.setOpacity (opacity);
    g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(), 0, paintedFrame * frameHeight, filmStrip.getWidth(), frameHeight, false);
}

void FilmStripComponent::timerCallback()
{
    if (getFrameToShow() != paintedFrame)
        repaint();
}
