#include "MeterComponent.h"

#include <BinaryData.h>

namespace
{
constexpr float peakOpacity = 0.5f;
constexpr float rmsOpacity = 1.0f;

bool clips (const BrevaneProcessor::Level& level)
{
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
    setInterceptsMouseClicks (false, false);

    const auto clipImage = juce::ImageCache::getFromMemory (BinaryData::meterClip_png, BinaryData::meterClip_pngSize);
    for (auto* light : { &clipLeft, &clipRight })
    {
        light->setImage (clipImage);
        light->setInterceptsMouseClicks (false, false);
        addChildComponent (*light);
    }

    const auto ledStrip = juce::ImageCache::getFromMemory (BinaryData::meterBar_png, BinaryData::meterBar_pngSize);
    // Added in this order, each RMS layer lies above the peak layer of its column.
    for (auto* strip : { &peakStripLeft, &peakStripRight, &rmsStripLeft, &rmsStripRight })
    {
        strip->setFilmStrip (ledStrip, ledFrames);
        strip->startTimer (FilmStripComponent::refreshIntervalMs);
        addAndMakeVisible (*strip);
    }

    timerCallback();
    startTimer (FilmStripComponent::refreshIntervalMs);
}

MeterComponent::~MeterComponent()
{
    stopTimer();
}

void MeterComponent::resized()
{
    clipLeft.setBounds (0, 0, 4, 2);
    clipRight.setBounds (8, 0, 4, 2);
    peakStripLeft.setBounds (0, 7, 4, 140);
    rmsStripLeft.setBounds (0, 7, 4, 140);
    peakStripRight.setBounds (8, 7, 4, 140);
    rmsStripRight.setBounds (8, 7, 4, 140);
}

void MeterComponent::timerCallback()
{
    // No hold: a light goes out on the first tick its channel is back at full scale or below.
    clipLeft.setVisible (clips (left));
    clipRight.setVisible (clips (right));
}
