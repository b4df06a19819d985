/*
 * Drives the whole processor through ProcessorHarness and checks the signal chain end to end: the
 * fade-in after each preparation, the fully dry and fully wet paths, where the low-cut switches
 * on, side-chain keying, auto make-up, the mono path, meters on empty blocks, and recovery from
 * non-finite input and automation. Each test builds a fresh harness, calls set before prepare,
 * then processes buffers whole or in block-sized pieces. It compares the output with a reference
 * computed in the test or with a second rendering. Expected values lean on the shared constants
 * rate, block and rampSamples, so changing one moves where the checks look.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
// Block size given to prepare and to processInBlocks; 480 samples is 10 ms at 48 kHz.
constexpr int block = 480;
constexpr int rampSamples = 960; // the gain stages' 20 ms ramps at 48 kHz

// Two sines per channel, 60 + 1500 Hz on the left and 90 + 2500 Hz on the right, so the channels
// differ. The peak is at most 0.5 + 0.3 = 0.8.
juce::AudioBuffer<float> testSignal (int channels, int length)
{
    return makeSignal (channels, length, [] (int c, int i)
                       { return sine (c == 0 ? 60.0 : 90.0, rate, i, 0.5f) + sine (c == 0 ? 1500.0 : 2500.0, rate, i, 0.3f); });
}

TEST (BlockChain, FirstBlockFadesInOverTheGainRamps)
{
    ProcessorHarness h;
    h.set ("knob7", 100.0f); // the dry path: no filters between input and output
    h.prepare (rate, block);
    auto signal = makeSignal (2, 2 * rampSamples, [] (int, int) { return 0.25f; });
    h.process (signal);
    // The gain ramps start from zero, so the first output sample is silent even though the input
    // is 0.25.
    EXPECT_LT (std::abs (signal.getSample (0, 0)), 1.0e-6f);
    // A quarter of the 960-sample ramp in (sample 240), the output must still be below half of the
    // 0.25 input.
    EXPECT_LT (std::abs (signal.getSample (0, rampSamples / 4)), 0.25f * 0.5f);
    // After two ramp lengths (1920 samples) the ramps have settled and the dry output equals the
    // input to within 0.01.
    EXPECT_NEAR (signal.getSample (0, 2 * rampSamples - 1), 0.25f, 0.01f);
}

TEST (BlockChain, EveryPreparationFadesInAgain)
{
    ProcessorHarness h;
    h.set ("knob7", 100.0f);
    h.prepare (rate, block);
    auto first = makeSignal (2, 4 * rampSamples, [] (int, int) { return 0.25f; });
    h.process (first);
    // After four ramp lengths the output sits exactly at the input, so any drop in the next block
    // comes from the new preparation alone.
    ASSERT_NEAR (first.getSample (0, 4 * rampSamples - 1), 0.25f, 1.0e-6f);

    // Preparing again, here at another rate, restarts the ramps from zero even though the previous
    // block ended at full level.
    h.prepare (96000.0, block);
    auto again = makeSignal (2, block, [] (int, int) { return 0.25f; });
    h.process (again);
    EXPECT_LT (std::abs (again.getSample (0, 0)), 1.0e-3f);
}

// Host automation that sends NaN must not stop the compressor for good.
TEST (BlockChain, NonFiniteAutomationKeepsTheLastValue)
{
    ProcessorHarness h;
    h.set ("knob6", 20.0f);
    h.prepare (rate, block);
    auto signal = testSignal (2, 9600);
    h.processInBlocks (signal, block);
    // With knob6 at 20 the compressor pulls this signal down by more than 3 dB; this reading is
    // the reference for after the NaNs.
    const auto compressing = h.processor.getGainReductionDb();
    ASSERT_LT (compressing, -3.0f);

    // Sends NaN to six parameters, among them the oversampling choice and the output gain; each is
    // expected to hold its last finite value.
    for (const auto* id : { "knob6", "knob9", "knob7", "knob10", "os", "knob3" })
        h.processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    auto more = testSignal (2, 9600);
    h.processInBlocks (more, block);
    // Every output sample must be finite, so no NaN reached a gain or a filter coefficient.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 9600; ++i)
            ASSERT_TRUE (std::isfinite (more.getSample (c, i))) << i;
    // The gain reduction stays within 3 dB of the earlier reading, so the threshold did not become
    // NaN.
    EXPECT_NEAR (h.processor.getGainReductionDb(), compressing, 3.0f);
    // The oversampling index stays 0, as it was before the NaN arrived.
    EXPECT_EQ (h.processor.getCurrentOversamplingIndex(), 0);
}

// Fully dry: the low-cut input times the output gain, no compression at all.
TEST (BlockChain, FullyDryIsTheLowCutInputTimesTheOutputGain)
{
    struct Case { float lowCutHz; float outputDb; int os; };
    // 21 Hz is the highest setting at which the low-cut stays off; 45 and 80 Hz switch it on. The
    // oversampling index is 0 in every case.
    const Case cases[] = { { 20.0f, -6.0f, 0 }, { 80.0f, 3.0f, 0 }, { 21.0f, 0.0f, 0 }, { 45.0f, -2.0f, 0 } };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set ("knob7", 100.0f);
        h.set ("knob6", 30.0f); // would compress hard if the wet path were heard
        h.set ("knob5", c.lowCutHz);
        h.set ("knob10", c.outputDb);
        h.set ("os", static_cast<float> (c.os));
        h.prepare (rate, block);

        const int length = 9600;
        auto input = testSignal (2, length);
        // The input is kept untouched for building the reference.
        auto output = input;
        h.processInBlocks (output, block);

        // Reference: the same high-pass at Q 1, unless the low-cut is off at 21 Hz and below.
        auto expected = input;
        // Only above 21 Hz does the reference get a high-pass; at 20 and 21 Hz it is the plain
        // input.
        if (c.lowCutHz > 21.0f)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                // A fresh filter for each channel, so each starts from zero state and the left
                // channel's history does not reach the right.
                juce::dsp::IIR::Filter<float> reference (juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, c.lowCutHz, 1.0f));
                for (int i = 0; i < length; ++i)
                    expected.setSample (ch, i, reference.processSample (expected.getSample (ch, i)));
            }
        }

        const auto gain = juce::Decibels::decibelsToGain (c.outputDb);
        // The reference is shifted by the reported latency. With os 0 that latency is 0, but the
        // shift keeps the comparison right either way.
        const int delay = h.processor.getLatencySamples();
        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 2 * rampSamples; i < length; ++i)
                worst = std::max (worst, (double) std::abs (output.getSample (ch, i) - gain * expected.getSample (ch, i - delay)));

        // A 1e-5 tolerance leaves room only for float rounding between the two filter
        // implementations.
        EXPECT_LT (worst, 1.0e-5) << "low-cut " << c.lowCutHz;
    }
}

// Oversampled, the dry copy runs through the same up- and down-sampling as the wet signal:
// delayed by the reported latency, at the same level.
TEST (BlockChain, FullyDryOversampledKeepsLevelAndLatency)
{
    for (int os : { 1, 2, 3 })
    {
        ProcessorHarness h;
        h.set ("knob7", 100.0f);
        h.set ("knob10", -6.0f);
        h.set ("os", static_cast<float> (os));
        h.prepare (rate, block);
        const int length = 19200;
        auto output = makeSignal (2, length, [] (int, int i) { return sine (200.0, rate, i, 0.5f); });
        h.processInBlocks (output, block);

        // The RMS of a 0.5 sine is 0.5 / sqrt 2 ≈ 0.354. Times -6 dB (≈ 0.501) that gives ≈ 0.177.
        const auto expectedRms = 0.5f / std::sqrt (2.0f) * juce::Decibels::decibelsToGain (-6.0f);
        // Measured over the second 9600 samples, after the ramps and the oversampling filters have
        // settled.
        EXPECT_NEAR (output.getRMSLevel (0, 9600, 9600), expectedRms, expectedRms * 0.01f) << "os " << os;

        // 200 Hz moves by 0.026 rad per sample: the delay shows as the phase of the output.
        const int delay = h.processor.getLatencySamples();
        EXPECT_GT (delay, 0);
        double best = 1.0e9;
        int bestShift = -1;
        // Tries shifts from 0 to 39 to find the one that best aligns the output with a delayed,
        // scaled copy of the input sine; the reported latency must fall in this range.
        for (int shift = 0; shift < 40; ++shift)
        {
            double error = 0.0;
            for (int i = 9600; i < 12000; ++i)
                error += std::abs (output.getSample (0, i) - sine (200.0, rate, i - shift, 0.5f) * juce::Decibels::decibelsToGain (-6.0f));
            if (error < best)
            {
                best = error;
                bestShift = shift;
            }
        }
        // The best-fitting shift must equal the reported latency to within one sample.
        EXPECT_NEAR (bestShift, delay, 1) << "os " << os;
    }
}

TEST (BlockChain, LowCutIsBypassedUpTo21Hz)
{
    // Sends DC through the dry path. Without a high-pass the constant 0.5 comes out unchanged;
    // with one it decays toward 0 within the second.
    const auto dcThrough = [] (float lowCutHz)
    {
        ProcessorHarness h;
        h.set ("knob7", 100.0f);
        h.set ("knob5", lowCutHz);
        h.prepare (rate, block);
        auto signal = makeSignal (2, 48000, [] (int, int) { return 0.5f; });
        h.processInBlocks (signal, block);
        return signal.getSample (0, 47999);
    };

    // At exactly 21 Hz nothing filters, so the last sample is 0.5 to within a few ulps.
    EXPECT_FLOAT_EQ (dcThrough (21.0f), 0.5f);
    // Just above 21 Hz the high-pass is on and has removed almost all of the DC after one second.
    EXPECT_NEAR (dcThrough (21.1f), 0.0f, 1.0e-3f);
}

TEST (BlockChain, FullyWetIsTheCompressedSignal)
{
    // knob7 is left unset here. knob6 at 0 gives a 0 dB threshold (see ChainSettings), which a
    // signal peaking at 0.8 never reaches, so that rendering is the uncompressed reference.
    const auto render = [] (float thresholdKnob)
    {
        ProcessorHarness h;
        h.set ("knob6", thresholdKnob);
        h.prepare (rate, block);
        auto signal = testSignal (2, 48000);
        h.processInBlocks (signal, block);
        // RMS of the second half-second, after the attack and the ramps have settled.
        return signal.getRMSLevel (0, 24000, 24000);
    };

    const auto uncompressed = render (0.0f);
    const auto compressed = render (20.0f);
    // A -20 dB threshold must take more than 6 dB off the level.
    EXPECT_LT (juce::Decibels::gainToDecibels (compressed / uncompressed), -6.0f);
}

TEST (BlockChain, SideChainOffIgnoresItsKnobs)
{
    // filter power is not set, so the side-chain stays off and its knobs knob2, knob3 and knob4
    // should change nothing.
    const auto render = [] (float gain, float freq, float q)
    {
        ProcessorHarness h;
        h.set ("knob6", 20.0f);
        h.set ("knob2", gain);
        h.set ("knob3", freq);
        h.set ("knob4", q);
        h.prepare (rate, block);
        auto signal = testSignal (2, 9600);
        h.processInBlocks (signal, block);
        return signal;
    };

    const auto a = render (1.5f, 60.0f, 0.0f);
    const auto b = render (4.0f, 200.0f, 0.9f);
    // Requires sample-for-sample equality rather than a tolerance.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 9600; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i));
}

TEST (BlockChain, SideChainKeysFromTheFilteredLeftChannel)
{
    // A loud treble-only programme: the 60 Hz key filter hears little of it, so the keyed
    // compressor turns it down far less than the programme-fed one.
    const auto gainReduction = [] (bool keyed, float keyGain)
    {
        ProcessorHarness h;
        h.set ("knob6", 24.0f);
        // filter power switches keying from the key filter on or off.
        h.set ("filter power", keyed ? 1.0f : 0.0f);
        h.set ("knob2", keyGain);
        h.prepare (rate, block);
        auto signal = makeSignal (2, 24000, [] (int, int i) { return sine (3000.0, rate, i, 0.9f); });
        h.processInBlocks (signal, block);
        return h.processor.getGainReductionDb();
    };

    const auto programme = gainReduction (false, 1.5f);
    const auto keyed = gainReduction (true, 1.5f);
    const auto silentKey = gainReduction (true, 0.0f);
    // Unkeyed, the compressor hears the full 0.9 treble and reduces by more than 10 dB. Keyed, it
    // must reduce by at least 6 dB less. With a key gain of 0 it hears nothing and does not reduce
    // at all.
    EXPECT_LT (programme, -10.0f);
    EXPECT_GT (keyed, programme + 6.0f);
    EXPECT_NEAR (silentKey, 0.0f, 1.0e-3f);
}

TEST (BlockChain, AutoMakeUpAddsASixthOfTheThresholdDepth)
{
    // knob6 at 30 with +6 dB input gain: threshold -36 dB, so +6 dB of make-up.
    const auto dryOutput = [] (bool autoGain)
    {
        ProcessorHarness h;
        // Fully dry, so only the output gain differs between the two renderings.
        h.set ("knob7", 100.0f);
        h.set ("knob6", 30.0f);
        // knob9 is the input gain; 6 dB here moves the threshold to -(30 + 6) = -36 dB.
        h.set ("knob9", 6.0f);
        h.set ("drive power", autoGain ? 1.0f : 0.0f);
        h.prepare (rate, block);
        auto signal = makeSignal (2, 4800, [] (int, int i) { return sine (500.0, rate, i, 0.1f); });
        h.processInBlocks (signal, block);
        // RMS over samples 2400 to 4799, after the 1920 samples of ramp.
        return signal.getRMSLevel (0, 2400, 2400);
    };

    // Dividing one rendering by the other cancels everything the two share and leaves only the
    // make-up: 36 / 6 = 6 dB.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (dryOutput (true) / dryOutput (false)), 6.0f, 0.01f);
}

TEST (BlockChain, MonoLayoutRunsTheMonoPath)
{
    ProcessorHarness mono, stereo;
    for (auto* h : { &mono, &stereo })
        h->set ("knob6", 20.0f);
    // The third argument is the channel count; 1 selects the mono layout.
    mono.prepare (rate, block, 1);
    stereo.prepare (rate, block, 2);

    auto m = testSignal (1, 9600);
    // Both stereo channels carry the mono signal, so the stereo left output must match the mono
    // output bit for bit.
    auto s = makeSignal (2, 9600, [&] (int, int i) { return m.getSample (0, i); });
    mono.processInBlocks (m, block);
    stereo.processInBlocks (s, block);

    for (int i = 0; i < 9600; ++i)
        ASSERT_EQ (m.getSample (0, i), s.getSample (0, i)) << i;
    // The mono path shows its one channel on both the left and the right peak meters.
    EXPECT_EQ (mono.processor.levelInLeft.peak.load(), mono.processor.levelInRight.peak.load());
    EXPECT_EQ (mono.processor.levelOutLeft.peak.load(), mono.processor.levelOutRight.peak.load());
    EXPECT_GT (mono.processor.levelInRight.peak.load(), 0.0f);
    EXPECT_EQ (mono.processor.levelInRight.rms.load(), 0.0f); // nothing pushed into the right window
}

TEST (BlockChain, ZeroLengthBlockPublishesRmsAndKeepsPeaks)
{
    ProcessorHarness h;
    h.prepare (44100.0, 512);
    auto loud = makeSignal (2, 512, [] (int, int i) { return sine (1000.0, 44100.0, i, 0.8f); });
    // Thirty 512-sample blocks fill the RMS window with the loud sine; at 44.1 kHz the window
    // holds 25 entries (44100 x 0.3 / 512 ≈ 25.8).
    for (int i = 0; i < 30; ++i)
        h.process (loud);

    const auto peak = h.processor.levelInLeft.peak.load();
    const auto rms = h.processor.levelInLeft.rms.load();
    juce::AudioBuffer<float> empty (2, 0);
    // An empty block still pushes one entry, a zero, into the RMS window and publishes the level.
    // The mean square drops by one of 25 equal entries, so the RMS scales by sqrt(24/25) ≈ 0.98.
    h.process (empty);
    // The peak follower is left exactly as it was.
    EXPECT_EQ (h.processor.levelInLeft.peak.load(), peak);
    // One of the 25 window entries is now 0.
    EXPECT_NEAR (h.processor.levelInLeft.rms.load(), rms * std::sqrt (24.0f / 25.0f), 1.0e-3f);
}

// NaN or infinity from upstream would stay in every recursive filter of the chain (low-cut,
// oversamplers, key filter) for ever: such samples enter as silence.
TEST (BlockChain, NonFiniteInputSamplesEnterAsSilence)
{
    ProcessorHarness h;
    h.set ("knob6", 12.0f);
    h.set ("knob5", 50.0f);
    h.set ("os", 1.0f);
    h.set ("filter power", 1.0f);
    h.prepare (rate, block);
    // Sample 10 is NaN on the left and infinity on the right, with every other sample at 0.3. The
    // low-cut, oversampling and key filter are all on, so each recursive stage receives the bad
    // sample.
    auto bad = makeSignal (2, block, [] (int c, int i)
                           { return i == 10 ? (c == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity()) : 0.3f; });
    h.process (bad);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            ASSERT_TRUE (std::isfinite (bad.getSample (c, i))) << c << " " << i;

    // Then a whole second of ordinary signal. Its second half must be finite and audible (RMS
    // above 0.05), so no filter is left stuck or muted.
    auto good = testSignal (2, 48000);
    h.processInBlocks (good, block);
    for (int c = 0; c < 2; ++c)
        for (int i = 24000; i < 48000; ++i)
            ASSERT_TRUE (std::isfinite (good.getSample (c, i))) << c << " " << i;
    EXPECT_GT (good.getRMSLevel (0, 24000, 24000), 0.05f);
}
} // namespace
