/*
 * Builds a stereo meter from four film-strip layers and two clip-light images, all reading the
 * processor's two Level objects by reference. refresh reads the atomic values and shows or hides
 * each clip light. It then passes refresh on to each strip, which was built around one value of
 * its channel. resized places the children at fixed bounds from the shared geometry, and each
 * column's peak and RMS strips share one rectangle.
 */
#include "MeterComponent.h"

#include "PanelComponent.h"
#include "PanelGeometry.h"

#include <BinaryData.h>

namespace
{
constexpr float peakOpacity = 0.5f;
constexpr float rmsOpacity = 1.0f;

bool clips (const BrevaneProcessor::Level& level)
{
    // These are relaxed loads of two separate values, so the peak and RMS read here may come from
    // different updates.
    return level.peak.load (std::memory_order_relaxed) > 1.0f || level.rms.load (std::memory_order_relaxed) > 1.0f;
}
} // namespace

MeterComponent::MeterComponent (BrevaneProcessor::Level& leftLevel, BrevaneProcessor::Level& rightLevel)
    : left (leftLevel),
      right (rightLevel),
      clipLeft (juce::String()),
      clipRight (juce::String()),
      peakStripLeft (left.peak, peakOpacity),
      peakStripRight (right.peak, peakOpacity),
      rmsStripLeft (left.rms, rmsOpacity),
      rmsStripRight (right.rms, rmsOpacity)
{
    // Neither the meter nor its children take mouse clicks, so clicks pass to whatever lies
    // beneath on the panel.
    setInterceptsMouseClicks (false, false);

    const auto clipImage = juce::ImageCache::getFromMemory (BinaryData::meterClip_png, BinaryData::meterClip_pngSize);
    for (auto* light : { &clipLeft, &clipRight })
    {
        light->setImage (clipImage);
        light->setInterceptsMouseClicks (false, false);
        addChildComponent (*light);
    }

    const FilmStrip ledStrip ("meterBar", panel::kMeterFrames, FilmStrip::Layout::stacked);
    // Added in this order, each RMS layer lies above the peak layer of its column.
    for (auto* strip : { &peakStripLeft, &peakStripRight, &rmsStripLeft, &rmsStripRight })
    {
        strip->setFilmStrip (ledStrip);
        addAndMakeVisible (*strip);
    }

    // Called once here so the lights and strips show the current levels before the first display
    // tick.
    refresh();
}

void MeterComponent::resized()
{
    clipLeft.setBounds (PanelComponent::boundsOf (panel::kMeterClipLeft));
    clipRight.setBounds (PanelComponent::boundsOf (panel::kMeterClipRight));
    peakStripLeft.setBounds (PanelComponent::boundsOf (panel::kMeterBarLeft));
    rmsStripLeft.setBounds (PanelComponent::boundsOf (panel::kMeterBarLeft));
    peakStripRight.setBounds (PanelComponent::boundsOf (panel::kMeterBarRight));
    rmsStripRight.setBounds (PanelComponent::boundsOf (panel::kMeterBarRight));
}

void MeterComponent::refresh()
{
    // No hold: a light goes out on the first tick its channel is back at full scale or below.
    clipLeft.setVisible (clips (left));
    clipRight.setVisible (clips (right));

    for (auto* strip : { &peakStripLeft, &peakStripRight, &rmsStripLeft, &rmsStripRight })
        strip->refresh();
}
