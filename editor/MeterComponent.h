#pragma once

#include "BrevaneProcessor.h"
#include "FilmStripComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One stereo LED meter: for each channel a column with the peak frame at half opacity under the
// RMS frame, and a clip light above it that shows while either value is above full scale.
class MeterComponent : public juce::Component
{
public:
    MeterComponent (BrevaneProcessor::Level& left, BrevaneProcessor::Level& right);

    void resized() override;

    // Takes up the processor's current levels (the editor calls it on its display timer).
    void refresh();

    bool isClipLightOn (int channel) const { return (channel == 0 ? clipLeft : clipRight).isVisible(); }
    const FilmStripComponent& getPeakStrip (int channel) const { return channel == 0 ? peakStripLeft : peakStripRight; }
    const FilmStripComponent& getRmsStrip (int channel) const { return channel == 0 ? rmsStripLeft : rmsStripRight; }

private:
    BrevaneProcessor::Level& left;
    BrevaneProcessor::Level& right;
    juce::ImageComponent clipLeft, clipRight;
    FilmStripComponent peakStripLeft, peakStripRight, rmsStripLeft, rmsStripRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
