// The processor must sound as the chain first shipped: the frozen reference chain renders the
// same programme, and the two may differ by no more than -100 dBFS anywhere, at every factor,
// keyed or not, compressing or limiting, in ordinary blocks and in blocks the host cuts oddly.
#include "ProcessorHarness.h"
#include "ProgrammeSignal.h"
#include "ReferenceChain.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr float bound = 1.0e-5f; // -100 dBFS

struct Render
{
    int os;
    bool keyed;
    bool limiter;
    int announced;
    std::vector<int> blocks; // sizes used in turn
};

float peakDifference (const Render& r)
{
    ProcessorHarness h;
    h.set ("os", static_cast<float> (r.os));
    h.set ("filter power", r.keyed ? 1.0f : 0.0f);
    h.set ("comp power", r.limiter ? 1.0f : 0.0f);
    h.set ("knob6", 18.0f);
    h.set ("knob5", 40.0f);
    h.set ("knob9", 2.0f);
    h.set ("knob10", -1.0f);
    h.set ("knob7", 15.0f);
    h.set ("drive power", 1.0f);
    h.set ("knob2", 2.0f);
    h.set ("knob3", 90.0f);
    h.set ("knob4", 0.3f);
    h.prepare (rate, r.announced);

    ReferenceChain::Settings s;
    s.oversamplingIndex = r.os;
    s.sideChainOn = r.keyed;
    s.limiterOn = r.limiter;
    s.autoGainOn = true;
    s.thresholdKnob = h.get ("knob6");
    s.lowCutHz = h.get ("knob5");
    s.inputDb = h.get ("knob9");
    s.outputDb = h.get ("knob10");
    s.wetDryPercent = h.get ("knob7");
    s.sideChainGain = h.get ("knob2");
    s.sideChainHz = h.get ("knob3");
    s.sideChainQ = h.get ("knob4");
    ReferenceChain reference (s, rate, r.announced, 2);
    EXPECT_EQ (h.processor.getLatencySamples(), reference.getLatencySamples());

    const auto input = makeProgrammeSignal (rate, static_cast<int> (3 * rate));
    auto actual = input;
    auto expected = input;
    size_t turn = 0;
    for (int start = 0; start < input.getNumSamples(); ++turn)
    {
        const auto length = std::min (r.blocks[turn % r.blocks.size()], input.getNumSamples() - start);
        juce::AudioBuffer<float> a (actual.getArrayOfWritePointers(), 2, start, length);
        juce::AudioBuffer<float> e (expected.getArrayOfWritePointers(), 2, start, length);
        h.process (a);
        reference.process (e);
        start += length;
    }

    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (actual.getSample (c, i) - expected.getSample (c, i)));
    return worst;
}

TEST (SameSound, EveryFactorKeyedOrNotCompressingOrLimiting)
{
    for (int os = 0; os <= Parameters::maxOversamplingIndex; ++os)
        for (bool keyed : { false, true })
            for (bool limiter : { false, true })
                EXPECT_LT (peakDifference ({ os, keyed, limiter, 256, { 256 } }), bound)
                    << "os " << os << (keyed ? " keyed" : "") << (limiter ? " limiting" : "");
}

// Short, odd and longer-than-announced blocks, as hosts send them.
TEST (SameSound, OddBlockSizes)
{
    for (int os = 0; os <= Parameters::maxOversamplingIndex; ++os)
    {
        EXPECT_LT (peakDifference ({ os, true, false, 512, { 1, 17, 512, 333, 64 } }), bound) << "os " << os;
        EXPECT_LT (peakDifference ({ os, false, true, 128, { 1000, 3, 128 } }), bound) << "os " << os;
    }
}
} // namespace
