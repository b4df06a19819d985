#include "FilmStripKnobLookAndFeel.h"

#include <BinaryData.h>

#include <cmath>

FilmStripKnobLookAndFeel::FilmStripKnobLookAndFeel (const void* pngData, int pngSize, int width, int height)
    : filmStrip (juce::ImageCache::getFromMemory (pngData, pngSize)), frameWidth (width), frameHeight (height)
{
}

int FilmStripKnobLookAndFeel::frameForValue (double value, double minimum, double maximum)
{
    if (! (maximum > minimum))
        return 0;

    const auto frame = std::ceil (lastFrame * (value - minimum) / (maximum - minimum));
    // NaN fails both comparisons and lands on frame 0.
    return frame > 0.0 ? (frame < lastFrame ? static_cast<int> (frame) : lastFrame) : 0;
}

void FilmStripKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int, int, float, float, float, juce::Slider& slider)
{
    if (filmStrip.isNull())
        return;

    const auto frame = frameForValue (slider.getValue(), slider.getMinimum(), slider.getMaximum());
    g.drawImage (filmStrip, x, y, frameWidth, frameHeight, 0, frame * frameHeight, frameWidth, frameHeight, false);
}

CustomLookAndFeel::CustomLookAndFeel()
    : FilmStripKnobLookAndFeel (BinaryData::knobSmall_png, BinaryData::knobSmall_pngSize, 21, 22)
{
}

CustomLookAndFeel2::CustomLookAndFeel2()
    : FilmStripKnobLookAndFeel (BinaryData::knobMedium_png, BinaryData::knobMedium_pngSize, 52, 53)
{
}

CustomLookAndFeel3::CustomLookAndFeel3()
    : FilmStripKnobLookAndFeel (BinaryData::knobLarge_png, BinaryData::knobLarge_pngSize, 110, 116)
{
}
