/*
 * Drives a BrevaneProcessor as a host would: parameters are set by their real values, a mono or
 * stereo layout and the rate and block size are announced, and audio runs through processBlock in
 * place. The tests set parameters, then prepare, then process. The free helpers build test signals
 * sample by sample.
 */
#pragma once

#include "BrevaneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// A processor driven the way a host drives it: layout, rate, blocks.
struct ProcessorHarness
{
    BrevaneProcessor processor;
    juce::MidiBuffer midi;

    // Converts the plain value to the parameter's 0..1 range before notifying the host. An unknown
    // id fails the test and returns here.
    void set (const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float get (const char* id)
    {
        return processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    void prepare (double sampleRate, int blockSize, int channels = 2)
    {
        // Any channel count other than 1 gets stereo.
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        // Recorded before prepareToPlay, so the processor reports this rate and block size while
        // preparing.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        processor.processBlock (buffer, midi);
    }

    // Processes a whole signal in blocks of blockSize, in place.
    void processInBlocks (juce::AudioBuffer<float>& signal, int blockSize)
    {
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            // The block points into the signal's own channels from start, so processing writes the
            // result back into it. For 1000 samples in blocks of 256, the block lengths are 256,
            // 256, 256 and 232.
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                            juce::jmin (blockSize, signal.getNumSamples() - start));
            process (block);
        }
    }
};

// channels x length of fn(channel, sampleIndex).
inline juce::AudioBuffer<float> makeSignal (int channels, int length, const std::function<float (int, int)>& fn)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, fn (c, i));
    return b;
}

inline float sine (double frequency, double sampleRate, int i, float amplitude = 1.0f)
{
    // The phase is 2π·frequency·i/sampleRate, so i = 0 gives 0.
    return amplitude * static_cast<float> (std::sin (2.0 * 3.14159265358979323846 * frequency * i / sampleRate));
}
