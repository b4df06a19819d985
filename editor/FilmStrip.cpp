#include "FilmStrip.h"

#include <BinaryData.h>

namespace
{
juce::Image embeddedImage (const juce::String& resourceName)
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}
} // namespace

FilmStrip::FilmStrip (const char* artworkName, int frames, Layout frameLayout)
    : FilmStrip (embeddedImage (juce::String (artworkName) + "_png"), embeddedImage (juce::String (artworkName) + "_2x_png"), frames,
                 frameLayout)
{
}

FilmStrip::FilmStrip (juce::Image standardImage, juce::Image doubledImage, int frames, Layout frameLayout)
    : standard (std::move (standardImage)), doubled (std::move (doubledImage)), numFrames (juce::jmax (1, frames)), layout (frameLayout)
{
    // A doubled image that does not hold the same frames at twice the size is no use.
    if (doubled.isValid() && (doubled.getWidth() != 2 * standard.getWidth() || doubled.getHeight() != 2 * standard.getHeight()))
        doubled = {};
}

juce::Rectangle<int> FilmStrip::getFrameBounds() const
{
    return sourceOf (standard, 0);
}

juce::Rectangle<int> FilmStrip::sourceOf (const juce::Image& image, int frame) const
{
    if (layout == Layout::stacked)
    {
        const auto height = image.getHeight() / numFrames;
        return { 0, frame * height, image.getWidth(), height };
    }

    const auto width = image.getWidth() / numFrames;
    return { frame * width, 0, width, image.getHeight() };
}

bool FilmStrip::wantsDoubleResolution (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f;
}

void FilmStrip::drawFrame (juce::Graphics& g, int frame, juce::Rectangle<int> destination) const
{
    if (standard.isNull())
        return;

    const auto& image = doubled.isValid() && wantsDoubleResolution (g) ? doubled : standard;
    const auto source = sourceOf (image, juce::jlimit (0, numFrames - 1, frame));
    g.drawImage (image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(), source.getX(),
                 source.getY(), source.getWidth(), source.getHeight(), false);
}
