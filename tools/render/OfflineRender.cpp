/*
 * Drives the processor over a whole stream offline: it sets a mono or stereo layout, runs a silent
 * pre-roll so gain ramps settle, then pulls blocks from streams.read, processes them in place and
 * hands them to streams.write. With latency compensation the first latencySamples output frames
 * are dropped and as many silent frames are fed after the input ends, so the written length
 * matches the input. Along the way it fills the summary with peaks, non-finite counts, samples
 * beyond full scale and gain reduction. An interruption or the first write error ends the loop and
 * is returned.
 */
#include "OfflineRender.h"

#include <algorithm>
#include <cmath>

namespace
{
// Longer than the processor's gain ramps (20 ms), with room to spare.
constexpr double preRollSeconds = 0.1;

void measureInput (const juce::AudioBuffer<float>& block, int n, RenderSummary& summary)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (const auto* sample = block.getReadPointer (c); sample != block.getReadPointer (c) + n; ++sample)
        {
            const auto value = *sample;
            if (std::isfinite (value))
                summary.peakIn = juce::jmax (summary.peakIn, std::abs (value));
            else
                ++summary.nonFiniteIn;
        }
}

void measureOutput (const juce::AudioBuffer<float>& block, int start, int n, RenderSummary& summary)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (const auto* sample = block.getReadPointer (c, start); sample != block.getReadPointer (c, start) + n; ++sample)
        {
            const auto value = *sample;
            if (! std::isfinite (value))
            {
                ++summary.nonFiniteOut;
                continue;
            }
            const auto magnitude = std::abs (value);
            summary.peakOut = juce::jmax (summary.peakOut, magnitude);
            if (magnitude > 1.0f)
                ++summary.beyondFullScale;
        }
}
} // namespace

juce::int64 preRollSamples (double sampleRate)
{
    if (! (sampleRate > 0.0))
        return 0;
    // Not-positive or NaN rates give no pre-roll; at 48 kHz this is ceil(4800) = 4800, capped at
    // maxPreRollSamples.
    return juce::jmin (maxPreRollSamples, static_cast<juce::int64> (std::ceil (juce::jmin (preRollSeconds * sampleRate, 1.0e15))));
}

std::optional<juce::String> renderOffline (BrevaneProcessor& processor, int channels, double sampleRate, int blockSize,
                                           bool compensateLatency, const RenderStreams& streams, RenderSummary& summary)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    summary = {};
    summary.latencySamples = compensateLatency ? processor.getLatencySamples() : 0;

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    const auto process = [&] (int n)
    {
        // The piece refers to the block's own channel memory with length n, so processBlock
        // changes block in place.
        juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), channels, 0, n);
        processor.processBlock (piece, midi);
    };

    const auto stopRequested = [&streams] { return streams.stopRequested && streams.stopRequested(); };
    std::optional<juce::String> error;

    // 4800 frames with blocks of 512 run nine full blocks and one of 192, and their output is
    // discarded.
    for (auto preRoll = preRollSamples (sampleRate); preRoll > 0; preRoll -= blockSize)
    {
        if (stopRequested())
        {
            error = juce::String ("interrupted");
            break;
        }
        block.clear();
        process (static_cast<int> (std::min<juce::int64> (preRoll, blockSize)));
    }

    auto latencyToCut = summary.latencySamples;
    auto tailToAdd = summary.latencySamples;
    juce::int64 framesRead = 0;
    bool inputEnded = false;
    double reductionSum = 0.0; // dB times frames

    while (! error)
    {
        if (stopRequested())
        {
            error = juce::String ("interrupted");
            break;
        }

        // After the input ends it is not read again; only the silent tail follows.
        int n = inputEnded ? 0 : streams.read (block, blockSize);
        if (n > 0)
        {
            framesRead += n;
            measureInput (block, n, summary);
            if (streams.progress)
                streams.progress (framesRead);
        }
        else
        {
            inputEnded = true;
            // With a latency of 300 and blocks of 512, one block of 300 zeros follows, then n
            // becomes 0 and the loop ends.
            n = juce::jmin (blockSize, tailToAdd);
            if (n == 0)
                break;
            tailToAdd -= n;
            block.clear();
        }

        process (n);
        const auto gainReduction = processor.getGainReductionDb();
        // jmin because more negative values mean more reduction.
        summary.largestGainReductionDb = juce::jmin (summary.largestGainReductionDb, gainReduction);
        // The average covers input blocks only, weighted by their length and divided by framesRead
        // at the end.
        if (! inputEnded)
            reductionSum += static_cast<double> (gainReduction) * n;

        // With a latency of 700 and blocks of 512, the first block is cut entirely and the second
        // is written from frame 188.
        const auto cut = juce::jmin (latencyToCut, n);
        latencyToCut -= cut;
        if (n > cut)
        {
            measureOutput (block, cut, n - cut, summary);
            error = streams.write (block, cut, n - cut);
            summary.frames += n - cut;
        }
    }

    if (framesRead > 0)
        summary.averageGainReductionDb = static_cast<float> (reductionSum / static_cast<double> (framesRead));

    // Reached on success and on error alike, so the processor is always released.
    processor.releaseResources();
    return error;
}
