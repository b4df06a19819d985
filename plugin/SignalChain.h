#pragma once

#include "ChainSettings.h"
#include "LaneOversampler.h"
#include "Meters.h"
#include "Opto.h"
#include "Parameters.h"
#include "StereoBiquad.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>

// The audio path around the opto compressor, in order:
//   entry scrub -> low-cut -> dry copy and side-chain key (ladder-filtered) -> input gain ->
//   [upsampling] -> compressor -> [downsampling] -> wet/dry mix -> output gain,
// feeding the meters at their points on the way. One or two channels, processed in place.
// Everything is created in prepare; process neither allocates nor locks.
class SignalChain
{
public:
    explicit SignalChain (Meters& metersToFeed);

    // Allocates: preparation only. Starts clean: nothing processed before leaves a trace.
    // Pieces given to process may be up to maxPieceLength samples long.
    void prepare (double sampleRate, int maxPieceLength, int numChannels, int oversamplingIndex);

    // Clears the low-cut's and the side-chain filter's state.
    void reset();

    // One piece of at most the prepared length, in place. A change of the oversampling index
    // takes effect here: the compressor runs at the new rate from this piece on.
    void process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings);

    // The delay the oversamplers of a factor add, in samples at the base rate.
    int getLatencySamples (int oversamplingIndex) const;

    int getOversamplingIndex() const { return oversamplingIndex; }
    float getCompressorSampleRate() const { return compressorSampleRate; }

    // The compressor's latest gain reduction in dB (0 or below).
    float getGainReductionDb() const { return compressor.getGainReduction(); }

private:
    void useOversampling (int index);
    void updateFilters (const ChainSettings& settings);
    void makeKey (const float* left, int numSamples, const ChainSettings& settings);
    void compress (float* left, float* right, float* key, int numFrames, float keyGain);
    void applyInputGain (float* left, float* right, int numSamples);
    void mixAndApplyOutputGain (float* left, float* right, int numSamples);

    Meters& meters;
    Drovak::Compressor::Opto<float> compressor;

    // The low-cut's coefficients are JUCE's high-pass design; both channels run in one filter.
    juce::dsp::IIR::Coefficients<float> lowCutCoefficients;
    Drovak::StereoBiquad lowCut;
    float lowCutCorner = -1.0f; // the corner the coefficients were made for
    juce::dsp::LadderFilter<float> sideChainFilter;

    // The key's filter and oversampler run only while the side-chain is on: the output does not
    // depend on them otherwise. Switched on after audio ran without them, they start from
    // silence; right after preparation they are fresh anyway.
    bool keyPathStale = false;

    juce::AudioBuffer<float> dryBuffer, keyBuffer;
    juce::AudioBuffer<float> upsampled; // the compressor's input at its rate: left, right, key

    // Per factor: one oversampler for the main signal and its dry copy together (a lane per
    // channel), one for the key.
    using OversamplerGroup = std::array<Drovak::LaneOversampler, Parameters::maxOversamplingIndex>;
    OversamplerGroup signalOversamplers, keyOversamplers;
    std::array<int, Parameters::maxOversamplingIndex> oversamplingLatencies {};

    // Each gain glides linearly to a new value over 20 ms, as JUCE's gain stage does.
    juce::SmoothedValue<float> inputGain, outputGain, dryShare, wetShare;

    // A gain in dB and its linear value, remade only when the dB value moves: a power per
    // block is a cost of its own in small blocks.
    struct GainFromDecibels
    {
        float decibels = std::numeric_limits<float>::quiet_NaN(); // NaN: nothing made yet
        float gain = 0.0f;

        float operator() (float newDecibels)
        {
            if (! (newDecibels == decibels))
            {
                gain = juce::Decibels::decibelsToGain (newDecibels);
                decibels = newDecibels;
            }
            return gain;
        }
    };
    GainFromDecibels inputGainFromDb, outputGainFromDb;
    float sideChainHzSet = -1.0f, sideChainResonanceSet = -1.0f; // what the ladder was last given

    double baseSampleRate = 44100.0;
    int oversamplingIndex = 0;
    float compressorSampleRate = 44100.0f;
};
