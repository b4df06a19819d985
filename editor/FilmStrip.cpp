/*
 * Holds one artwork strip at two resolutions and draws a chosen frame from either. The artwork
 * constructor decodes the standard image at once but keeps only a pointer to the doubled data,
 * which getDoubledImage decodes on first use and drops when its size is not exactly twice the
 * standard one. drawFrame uses the doubled image when the context has more than one physical pixel
 * per design pixel, clamps the frame, and cuts its source rectangle from that image through
 * sourceOf.
 */
#include "FilmStrip.h"

#include <BinaryData.h>

// At least one frame, so sourceOf never divides by zero; a missing standard resource leaves the
// strip null.
FilmStrip::FilmStrip (const char* artworkName, int frames, Layout frameLayout)
    : numFrames (juce::jmax (1, frames)), layout (frameLayout)
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource ((juce::String (artworkName) + "_png").toRawUTF8(), size))
        standard = juce::ImageCache::getFromMemory (data, size);
    // Null when there is no "_2x" resource, and then every frame is drawn from the standard image.
    doubledData = BinaryData::getNamedResource ((juce::String (artworkName) + "_2x_png").toRawUTF8(), doubledSize);
}

FilmStrip::FilmStrip (juce::Image standardImage, juce::Image doubledImage, int frames, Layout frameLayout)
    : standard (std::move (standardImage)), doubled (std::move (doubledImage)), numFrames (juce::jmax (1, frames)), layout (frameLayout)
{
}

const juce::Image& FilmStrip::getDoubledImage() const
{
    if (doubledData != nullptr)
    {
        // The cache shares one decoded image among every strip, editor and instance.
        doubled = juce::ImageCache::getFromMemory (doubledData, doubledSize);
        // Cleared so that later calls reuse the decoded image instead of decoding again.
        doubledData = nullptr;
    }

    // A doubled image that does not hold the same frames at twice the size is no use.
    if (doubled.isValid() && (doubled.getWidth() != 2 * standard.getWidth() || doubled.getHeight() != 2 * standard.getHeight()))
        doubled = {};

    return doubled;
}

juce::Rectangle<int> FilmStrip::getFrameBounds() const
{
    return sourceOf (standard, 0);
}

juce::Rectangle<int> FilmStrip::sourceOf (const juce::Image& image, int frame) const
{
    if (layout == Layout::stacked)
    {
        // For example, a stacked image 100 × 600 with 6 frames gives frame 2 as (0, 200, 100,
        // 100); pixels left over by an uneven division are never drawn.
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

    // getDoubledImage decodes and checks doubled before the choice reads it; on a context at scale
    // 1 it is never called, so the doubled data stays undecoded.
    const auto& image = wantsDoubleResolution (g) && getDoubledImage().isValid() ? doubled : standard;
    const auto source = sourceOf (image, juce::jlimit (0, numFrames - 1, frame));
    // The final false draws the image's own colours rather than filling its alpha with the current
    // brush.
    g.drawImage (image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(), source.getX(),
                 source.getY(), source.getWidth(), source.getHeight(), false);
}
