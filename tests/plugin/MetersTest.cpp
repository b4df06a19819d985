#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
TEST (Meters, RmsWindowCoversAbout300Milliseconds)
{
    struct Case { double rate; int block; size_t expected; };
    const Case cases[] = { { 44100.0, 512, 25u }, { 48000.0, 1024, 14u }, { 44100.0, 20000, 0u }, { 48000.0, 0, 0u } };
    for (const auto& c : cases)
    {
        RMSLevelDetector d;
        d.initialize (static_cast<float> (c.rate), static_cast<float> (c.block), 0);
        EXPECT_EQ (d.getWindowLength(), c.expected) << c.rate << " / " << c.block;
    }
}

TEST (Meters, RmsDetectorAveragesItsWindow)
{
    RMSLevelDetector d;
    d.initialize (1000.0f, 100.0f, 0); // 3 blocks
    EXPECT_EQ (d.getLevel(), 0.0f);
    d.push (0.25f);
    d.push (0.25f);
    d.push (0.25f);
    EXPECT_FLOAT_EQ (d.getLevel(), 0.5f);
    d.push (1.0f); // wraps, replaces the first
    EXPECT_FLOAT_EQ (d.getLevel(), std::sqrt (1.5f / 3.0f));
}

TEST (Meters, FullScaleSineReadsRmsHalfRootTwoAndPeakOne)
{
    ProcessorHarness h;
    h.prepare (48000.0, 480);
    auto signal = makeSignal (2, 48000, [] (int, int i) { return sine (1000.0, 48000.0, i); });
    h.processInBlocks (signal, 480);

    EXPECT_NEAR (h.processor.levelInLeft.rms.load(), 0.70711f, 1.0e-3f);
    EXPECT_NEAR (h.processor.levelInRight.rms.load(), 0.70711f, 1.0e-3f);
    EXPECT_NEAR (h.processor.levelInLeft.peak.load(), 1.0f, 1.0e-3f);
    EXPECT_NEAR (h.processor.levelOutLeft.rms.load(), 0.70711f, 2.0e-3f);
    EXPECT_NEAR (h.processor.levelOutRight.peak.load(), 1.0f, 5.0e-3f);
}

// The follower's step against the plain rule: take a rising input at once, otherwise move
// toward it by 1 - exp (-1 / (0.1 s x rate)) of the way (formed in single precision, as the
// follower forms it).
TEST (Meters, PeakFollowerMatchesThePlainRule)
{
    PeakFollower follower (48000.0f);
    const double release = 1.0f - std::exp (-1.0f / (0.1f * 48000.0f));
    double plain = 0.0;
    std::uint32_t seed = 99;
    for (int i = 0; i < 100000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float x = (i % 9000) < 3000 ? static_cast<float> (seed >> 8) / 16777216.0f : 0.0f;
        plain = x > plain ? x : plain + release * (x - plain);
        ASSERT_NEAR (follower.process (x), plain, 1.0e-4 * plain + 1.0e-30) << i;
    }
}

// The block form against the step, for runs shorter than a chunk of 16, exactly one, of
// lengths that leave a tail, and long: the two followers apart (at two rates; bursts in one,
// silence and a steady level in the other), each carrying its state from run to run. The block
// form gathers roundings over a chunk, so the two agree to 1e-4, not to the bit.
TEST (Meters, PeakFollowersByTheBlockMatchTheirSteps)
{
    const int lengths[] = { 0, 1, 7, 15, 16, 17, 31, 100, 512, 4096 };
    std::uint32_t seed = 7;
    const auto noise = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    };

    PeakFollower byBlockA (48000.0f), byBlockB (44100.0f), stepA (48000.0f), stepB (44100.0f);
    int position = 0;
    for (int round = 0; round < 3; ++round)
    {
        for (const int length : lengths)
        {
            std::vector<float> a (static_cast<size_t> (length)), b (a.size());
            for (size_t i = 0; i < a.size(); ++i, ++position)
            {
                a[i] = (position / 700) % 3 == 0 ? noise() : 0.01f * noise();
                b[i] = round == 1 ? 0.0f : -0.25f;
            }

            PeakFollower::followBlocks (byBlockA, byBlockB, a.data(), b.data(), length);
            for (size_t i = 0; i < a.size(); ++i)
            {
                stepA.process (std::abs (a[i]));
                stepB.process (std::abs (b[i]));
            }
            ASSERT_NEAR (byBlockA.getState(), stepA.getState(), 1.0e-4f * stepA.getState()) << round << " / " << length;
            ASSERT_NEAR (byBlockB.getState(), stepB.getState(), 1.0e-4f * stepB.getState()) << round << " / " << length;
            if (round != 1 && length > 0)
            {
                ASSERT_EQ (byBlockB.getState(), 0.25f) << "a steady level reads as itself " << round << " / " << length;
            }
        }
    }
    EXPECT_GT (stepA.getState(), 0.0f);
    EXPECT_GT (stepB.getState(), 0.0f);
}

TEST (Meters, InputPeakFallsToOneOverEAfterItsTimeConstant)
{
    // Stepped once per processed sample with base-rate coefficients: twice as fast at 2x.
    struct Case { int os; double seconds; };
    const Case cases[] = { { 0, 0.1 }, { 1, 0.05 } };
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set ("os", static_cast<float> (c.os));
        h.prepare (48000.0, 480);
        auto loud = makeSignal (2, 9600, [] (int, int) { return 0.5f; });
        h.processInBlocks (loud, 480);
        const auto held = h.processor.levelInLeft.peak.load();
        ASSERT_NEAR (held, 0.5f, 0.01f);

        auto silence = makeSignal (2, static_cast<int> (c.seconds * 48000.0), [] (int, int) { return 0.0f; });
        h.processInBlocks (silence, 480);
        EXPECT_NEAR (h.processor.levelInLeft.peak.load() / held, std::exp (-1.0f), 0.01f) << "os " << c.os;
    }
}

TEST (Meters, NeedleMapping)
{
    struct Case { float gainReductionDb; float needle; };
    const Case cases[] = { { 0.0f, 0.9994f }, { -1.0f, 0.8851f }, { -2.0f, 0.7601f }, { -3.0f, 0.6453f },
                           { -6.0f, 0.3959f }, { -10.0f, 0.2159f }, { -12.0f, 0.1612f }, { -20.0f, 0.0520f },
                           { -30.0f, 0.0141f }, { -40.0f, 0.0044f }, { -60.0f, 0.0007f } };
    for (const auto& c : cases)
        EXPECT_NEAR (BrevaneProcessor::gainReductionToNeedle (c.gainReductionDb), c.needle, 6.0e-5f) << c.gainReductionDb;

    EXPECT_GE (BrevaneProcessor::gainReductionToNeedle (-200.0f), 0.0f);
    EXPECT_LE (BrevaneProcessor::gainReductionToNeedle (0.0f), 1.0f);
}

TEST (Meters, NeedleFollowsTheCompressor)
{
    ProcessorHarness h;
    // Before any audio the needle rests where no gain reduction puts it.
    EXPECT_NEAR (h.processor.gainReductionNeedle.load(), 0.9994f, 1.0e-4f);
    h.prepare (48000.0, 480);
    juce::AudioBuffer<float> silence (2, 480);
    silence.clear();
    h.process (silence);
    EXPECT_NEAR (h.processor.gainReductionNeedle.load(), 0.9994f, 1.0e-4f);

    h.set ("knob6", 24.0f);
    auto loud = makeSignal (2, 48000, [] (int, int i) { return sine (200.0, 48000.0, i, 0.9f); });
    h.processInBlocks (loud, 480);
    EXPECT_NEAR (h.processor.gainReductionNeedle.load(),
                 BrevaneProcessor::gainReductionToNeedle (h.processor.getGainReductionDb()), 1.0e-6f);
    EXPECT_LT (h.processor.gainReductionNeedle.load(), 0.3f);
}

TEST (Meters, HugeBlocksLeaveNoRmsWindow)
{
    ProcessorHarness h;
    h.prepare (44100.0, 20000);
    auto loud = makeSignal (2, 20000, [] (int, int i) { return sine (1000.0, 44100.0, i); });
    h.process (loud);
    EXPECT_EQ (h.processor.levelInLeft.rms.load(), 0.0f);
    EXPECT_EQ (h.processor.levelOutRight.rms.load(), 0.0f);
    EXPECT_GT (h.processor.levelInLeft.peak.load(), 0.9f);
}
} // namespace
