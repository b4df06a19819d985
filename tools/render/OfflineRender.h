#pragma once

#include "BrevaneProcessor.h"

#include <functional>
#include <optional>

struct RenderSummary
{
    int latencySamples = 0;
    juce::int64 frames = 0;               // written, as many as were read
    float peakIn = 0.0f;                  // of the finite samples
    float peakOut = 0.0f;
    float largestGainReductionDb = 0.0f;  // 0 or below
    float averageGainReductionDb = 0.0f;  // over the input's frames, as the meter reads it at each block's end
    juce::int64 nonFiniteIn = 0;          // NaN or infinite samples, processed as silence
    juce::int64 nonFiniteOut = 0;
    juce::int64 beyondFullScale = 0;      // output samples with a magnitude above 1
};

// Where the render's audio comes from and goes. read fills up to n frames of the buffer from its
// start and returns how many (0 at the end); write takes frames [start, start + n) of the
// buffer and returns an error message, which stops the render. stopRequested, when given, is
// asked between blocks, the silence before the file included.
struct RenderStreams
{
    std::function<int (juce::AudioBuffer<float>&, int n)> read;
    std::function<std::optional<juce::String> (const juce::AudioBuffer<float>&, int start, int n)> write;
    std::function<void (juce::int64 framesRead)> progress;
    std::function<bool()> stopRequested;
};

// The silence played before the file: 0.1 s, but never more than maxPreRollSamples, so that a
// file claiming an absurd rate cannot make it run for minutes.
juce::int64 preRollSamples (double sampleRate);
constexpr juce::int64 maxPreRollSamples = 1 << 17; // 0.1 s up to 1.3 MHz

// Runs the stream through the processor as a host would: a layout matching the channel count,
// prepareToPlay, then blocks of blockSize, never holding more than a block. Silence is played
// first, so that the gain stages, which glide from zero after preparation, have settled when
// the first sample arrives; that silence is not written. With compensateLatency the reported
// latency is cut from the start and made up with silence at the end, so that the output lines
// up with the input and has its length. Returns the write's error, or "interrupted" when
// stopRequested said so.
std::optional<juce::String> renderOffline (BrevaneProcessor& processor, int channels, double sampleRate, int blockSize,
                                           bool compensateLatency, const RenderStreams& streams, RenderSummary& summary);
