#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One piece of the panel's artwork: a strip of equally sized frames, kept at the design
// resolution and at twice it. A frame is drawn from the double-resolution image whenever the
// graphics context maps a design pixel to more than one physical pixel (a larger window, a
// high-density screen or both), so edges stay as sharp as the screen allows.
class FilmStrip
{
public:
    enum class Layout
    {
        stacked,   // frames from the top down
        sideBySide // frames from the left
    };

    FilmStrip() = default;

    // The image "<name>_png" and, when present, "<name>_2x_png" from the embedded artwork.
    FilmStrip (const char* artworkName, int numFrames, Layout layout);

    // A strip made of given images; a null doubled image draws everything from the standard one.
    FilmStrip (juce::Image standard, juce::Image doubled, int numFrames, Layout layout);

    bool isNull() const { return standard.isNull(); }
    int getNumFrames() const { return numFrames; }

    // A frame's size at the design resolution.
    juce::Rectangle<int> getFrameBounds() const;

    // Draws a frame into the given area (clamped to the strip's frames); nothing when null.
    void drawFrame (juce::Graphics& g, int frame, juce::Rectangle<int> destination) const;

    // Whether this context draws a design pixel onto more than one physical pixel.
    static bool wantsDoubleResolution (juce::Graphics& g);

    const juce::Image& getStandardImage() const { return standard; }
    const juce::Image& getDoubledImage() const;

private:
    juce::Rectangle<int> sourceOf (const juce::Image& image, int frame) const;

    juce::Image standard;
    // Decoded on first use: the doubled set is four times the memory, and a window at the
    // design size on an ordinary screen never needs it.
    mutable const void* doubledData = nullptr;
    int doubledSize = 0;
    mutable juce::Image doubled;
    int numFrames = 0;
    Layout layout = Layout::stacked;
};
