#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the window at the panel's aspect ratio, no larger than its size limits. Dragging one
// edge lets that edge lead, as JUCE does; a size asked for in both directions at once (the
// resize corner, or an LV2 host fitting the editor into its window) gets the largest
// proportional size that fits inside it, so the panel is never cut off by the area it was given.
class ProportionalSizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    ProportionalSizeConstrainer();

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;
};
