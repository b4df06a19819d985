#pragma once

#include "FilmStrip.h"
#include "PanelGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The 300 × 630 panel: paints the background artwork and holds every control at its design
// bounds. The editor scales and centres it as a whole, so the controls, their value bubbles and
// the background always keep the design's proportions.
class PanelComponent : public juce::Component
{
public:
    PanelComponent();

    void paint (juce::Graphics&) override;

    // Where a panel of the design's proportions, scaled by the limiting side, sits centred in an
    // area of the given size, and the transform that puts it there.
    static float scaleToFit (int width, int height);
    static juce::AffineTransform transformToFit (int width, int height);

    // A rectangle of the shared geometry as JUCE's.
    static juce::Rectangle<int> boundsOf (const panel::Rect& r) { return { r.x, r.y, r.w, r.h }; }

    FilmStrip background;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelComponent)
};
