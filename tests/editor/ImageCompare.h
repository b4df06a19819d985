#pragma once

#include <juce_graphics/juce_graphics.h>

// Pixel-exact comparison of two images as ARGB (premultiplied), for controls drawn at their
// artwork's native size.
inline bool sameArgbPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getPixelARGB().getNativeARGB() != b.getPixelAt (x, y).getPixelARGB().getNativeARGB())
                return false;
    return true;
}

// The region of an image, as a stand-alone ARGB image.
inline juce::Image regionOf (const juce::Image& source, juce::Rectangle<int> area)
{
    juce::Image copy (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (copy);
    g.drawImage (source, 0, 0, area.getWidth(), area.getHeight(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), false);
    return copy;
}

// How a component paints itself (and its children) at 1:1 on a transparent ground.
inline juce::Image renderOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
}

inline bool isFullyTransparent (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
