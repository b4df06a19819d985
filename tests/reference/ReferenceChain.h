#pragma once

#include "Opto.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

// The plug-in's block chain built plainly: JUCE's oversamplers, filters and gain stages around
// the compressor library's double build, one frame at a time. Tests hold the processor's
// output against it and benchmarks its cost. Settings hold for the whole render; the meters,
// which do not touch the audio, are left out.
class ReferenceChain
{
public:
    struct Settings
    {
        float sideChainGain = 1.5f, sideChainHz = 60.0f, sideChainQ = 0.0f, lowCutHz = 20.0f;
        float thresholdKnob = 0.0f, wetDryPercent = 0.0f, inputDb = 0.0f, outputDb = 0.0f;
        bool sideChainOn = false, autoGainOn = false, limiterOn = false;
        int oversamplingIndex = 0;
    };

    ReferenceChain (const Settings& settings, double sampleRate, int blockSize, int numChannels);

    // One host block, in place; blocks longer than the prepared size run in pieces.
    void process (juce::AudioBuffer<float>& buffer);

    int getLatencySamples() const { return latency; }

private:
    void processPiece (juce::AudioBuffer<float>& buffer);

    Settings settings;
    double sampleRate;
    int maxPieceLength;
    int latency = 0;

    Drovak::Compressor::Opto<double> compressor;
    juce::dsp::IIR::Filter<float> lowCutLeft, lowCutRight;
    juce::dsp::LadderFilter<float> sideChainFilter;
    juce::AudioBuffer<float> dryBuffer, sideChainBuffer;
    std::unique_ptr<juce::dsp::Oversampling<float>> mainOversampler, sideChainOversampler, dryOversampler;
    juce::dsp::Gain<float> inputGainStage, outputGainStage, dryGainStage, wetGainStage;
};
