#pragma once

#include "BrevaneProcessor.h"

#include <functional>
#include <optional>

struct RenderSummary
{
    int latencySamples = 0;
    float peakIn = 0.0f;
    float peakOut = 0.0f;
    float largestGainReductionDb = 0.0f; // 0 or below
};

// Sets one parameter from its command-line text: a number in the parameter's range, on/off for
// the switches, "2x" or an index for the oversampling choice. Returns an error message.
std::optional<juce::String> setParameterFromText (BrevaneProcessor& processor, const juce::String& id, const juce::String& text);

// Runs the audio through the processor in place, as a host would: a layout matching the
// channel count, prepareToPlay, then blocks of blockSize. With compensateLatency the output is
// shifted back by the reported latency so that it lines up with the input.
RenderSummary renderOffline (BrevaneProcessor& processor, juce::AudioBuffer<float>& audio, double sampleRate,
                             int blockSize, bool compensateLatency, const std::function<void (double)>& progress = {});
