// The processor must sound as the chain built plainly from JUCE's stages around the compressor
// library's double build: the two may differ by no more than -100 dBFS anywhere, at every
// factor and both common rates, keyed or not, compressing or limiting, on loud material and on
// a passage 40 dB down. How the host cuts its blocks must not change the output at all.
#include "ProcessorHarness.h"
#include "ProgrammeSignal.h"
#include "ReferenceChain.h"

#include <gtest/gtest.h>

namespace
{
constexpr float bound = 1.0e-5f; // -100 dBFS
constexpr double seconds = 2.5;

struct Case
{
    double rate;
    int os;
    bool keyed;
    bool limiter;
};

std::string describe (const Case& c)
{
    return std::to_string (static_cast<int> (c.rate)) + " Hz os " + std::to_string (c.os) + (c.keyed ? " keyed" : "")
           + (c.limiter ? " limiting" : " compressing");
}

// Loud programme peaking near full scale, then the same 40 dB down.
juce::AudioBuffer<float> loudThenQuiet (double rate)
{
    auto signal = makeProgrammeSignal (rate, static_cast<int> (seconds * rate));
    const auto quietFrom = signal.getNumSamples() * 3 / 5;
    signal.applyGain (quietFrom, signal.getNumSamples() - quietFrom, 0.01f);
    return signal;
}

void setUp (ProcessorHarness& h, const Case& c, int announced)
{
    h.set ("os", static_cast<float> (c.os));
    h.set ("filter power", c.keyed ? 1.0f : 0.0f);
    h.set ("comp power", c.limiter ? 1.0f : 0.0f);
    h.set ("knob6", 18.0f);
    h.set ("knob5", 40.0f);
    h.set ("knob9", 2.0f);
    h.set ("knob10", -1.0f);
    h.set ("knob7", 15.0f);
    h.set ("drive power", 1.0f);
    h.set ("knob2", 2.0f);
    h.set ("knob3", 90.0f);
    h.set ("knob4", 0.3f);
    h.prepare (c.rate, announced);
}

// Renders input through the processor in blocks of the given sizes, used in turn.
juce::AudioBuffer<float> renderProduct (const Case& c, const juce::AudioBuffer<float>& input, int announced, const std::vector<int>& blocks)
{
    ProcessorHarness h;
    setUp (h, c, announced);
    auto out = input;
    size_t turn = 0;
    for (int start = 0; start < out.getNumSamples(); ++turn)
    {
        const auto length = std::min (blocks[turn % blocks.size()], out.getNumSamples() - start);
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, length);
        h.process (block);
        start += length;
    }
    return out;
}

juce::AudioBuffer<float> renderReference (const Case& c, const juce::AudioBuffer<float>& input)
{
    ProcessorHarness settingsFrom; // the parameters' real values, as the processor reads them
    setUp (settingsFrom, c, 256);
    const auto latency = settingsFrom.processor.getLatencySamples();

    ReferenceChain::Settings s;
    s.oversamplingIndex = c.os;
    s.sideChainOn = c.keyed;
    s.limiterOn = c.limiter;
    s.autoGainOn = true;
    s.thresholdKnob = settingsFrom.get ("knob6");
    s.lowCutHz = settingsFrom.get ("knob5");
    s.inputDb = settingsFrom.get ("knob9");
    s.outputDb = settingsFrom.get ("knob10");
    s.wetDryPercent = settingsFrom.get ("knob7");
    s.sideChainGain = settingsFrom.get ("knob2");
    s.sideChainHz = settingsFrom.get ("knob3");
    s.sideChainQ = settingsFrom.get ("knob4");
    ReferenceChain reference (s, c.rate, 256, 2);
    EXPECT_EQ (reference.getLatencySamples(), latency) << describe (c);

    auto out = input;
    for (int start = 0; start < out.getNumSamples(); start += 256)
    {
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, std::min (256, out.getNumSamples() - start));
        reference.process (block);
    }
    return out;
}

float peakDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = from; i < to; ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

TEST (SameSound, WithinMinus100DbOfTheDoubleReferenceAndBlockInvariant)
{
    const std::vector<int> oddBlocks { 1, 17, 511, 333, 64, 1000, 3 };
    for (double rate : { 44100.0, 48000.0 })
    {
        const auto input = loudThenQuiet (rate);
        for (int os = 0; os <= Parameters::maxOversamplingIndex; ++os)
            for (bool keyed : { false, true })
                for (bool limiter : { false, true })
                {
                    const Case c { rate, os, keyed, limiter };
                    const auto expected = renderReference (c, input);
                    const auto even = renderProduct (c, input, 256, { 256 });
                    const auto odd = renderProduct (c, input, 512, oddBlocks);
                    const auto n = input.getNumSamples();

                    EXPECT_LT (peakDifference (even, expected, 0, n), bound) << describe (c);
                    EXPECT_EQ (peakDifference (even, odd, 0, n), 0.0f) << describe (c) << " odd blocks";
                }
    }
}
} // namespace
