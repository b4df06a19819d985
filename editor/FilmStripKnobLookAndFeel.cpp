/*
 * Picks a knob strip and frame size from the role once, at construction, then draws whichever
 * frame matches the slider's value at the slider's given corner. The value bubble shown while
 * dragging takes the panel's colours and a fixed bold font.
 */
#include "FilmStripKnobLookAndFeel.h"

#include "PanelGeometry.h"

#include <cmath>

namespace
{
struct KnobArtwork
{
    const char* name;
    panel::Size frame;
};

// The switch covers every role, but small breaks out to the shared fallback, which also serves any
// out-of-range enum value.
KnobArtwork artworkFor (FilmStripKnobLookAndFeel::Role role)
{
    switch (role)
    {
        case FilmStripKnobLookAndFeel::Role::medium: return { "knobMedium", panel::kMediumKnobFrame };
        case FilmStripKnobLookAndFeel::Role::large: return { "knobLarge", panel::kLargeKnobFrame };
        case FilmStripKnobLookAndFeel::Role::small: break;
    }
    return { "knobSmall", panel::kSmallKnobFrame };
}

// The value bubble: small and plain, in the panel's units, so that it scales with the panel.
constexpr float bubbleFontHeight = 12.0f;
const juce::Colour bubbleFill { 0xf0101010 };
const juce::Colour bubbleOutline { 0xff5a5a5a };
} // namespace

FilmStripKnobLookAndFeel::FilmStripKnobLookAndFeel (Role role)
    : filmStrip (artworkFor (role).name, panel::kKnobFrames, FilmStrip::Layout::stacked),
      frameBounds (0, 0, artworkFor (role).frame.w, artworkFor (role).frame.h)
{
    setColour (juce::BubbleComponent::backgroundColourId, bubbleFill);
    setColour (juce::BubbleComponent::outlineColourId, bubbleOutline);
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
}

int FilmStripKnobLookAndFeel::frameForValue (double value, double minimum, double maximum)
{
    // An empty or inverted range, or NaN bounds, would divide by zero or flip the scale, so it
    // shows frame 0.
    if (! (maximum > minimum))
        return 0;

    // For value 0.5 in 0 to 1 this gives ceil(63) = 63. For value 0.001 it gives ceil(0.126) = 1,
    // so any value just above the minimum leaves frame 0.
    const auto frame = std::ceil (lastFrame * (value - minimum) / (maximum - minimum));
    // NaN fails both comparisons and lands on frame 0.
    return frame > 0.0 ? (frame < lastFrame ? static_cast<int> (frame) : lastFrame) : 0;
}

void FilmStripKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int, int, float, float, float, juce::Slider& slider)
{
    const auto frame = frameForValue (slider.getValue(), slider.getMinimum(), slider.getMaximum());
    // The width and height arguments are ignored: the frame keeps its own size, placed at x and y.
    filmStrip.drawFrame (g, frame, frameBounds.withPosition (x, y));
}

juce::Font FilmStripKnobLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (bubbleFontHeight, juce::Font::bold);
}
