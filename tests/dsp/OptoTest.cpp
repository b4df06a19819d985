/*
 * Tests a stereo opto compressor through its public calls alone: each test builds a fresh Opto,
 * calls init with a sample rate, applies its settings, then feeds frames through processStereo or
 * processMono and reads getGainReduction, a dB figure that the tests expect to be zero or
 * negative. Most inputs are square waves, so the level detector settles on one steady magnitude
 * and the expected reduction can be worked from the static curve. Output levels are checked
 * against an uncompressed twin fed the same frames, so that whatever the output filters do to both
 * cancels out and only the compressor's gain remains.
 */
#include "Opto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using Drovak::Compressor::Opto;

namespace
{
// Every time constant below is turned into a frame count at this rate.
constexpr float rate = 44100.0f;
constexpr int oneSecond = 44100;

// A square wave has a constant magnitude, so the detector sees one steady level while the
// output filters (which block DC) still pass the signal.
float square (int i, float amplitude)
{
    // Twenty frames high, twenty low: a 40-frame period, about 1102.5 Hz at 44100 Hz.
    return (i / 20) % 2 == 0 ? amplitude : -amplitude;
}

// For example, -8 dB gives about 0.398 and 6 dB about 1.995.
double dbToGain (double dB) { return std::pow (10.0, dB / 20.0); }

struct Frame { float left, right; };

// Runs one compressor on a square wave and an uncompressed twin on the same input;
// returns the ratio of their outputs on each channel over the last few periods.
template <typename Setup>
std::pair<double, double> outputRatio (Setup&& setup, float leftAmp, float rightAmp, int frames)
{
    // Both instances are initialised at the same rate, so their filters behave alike.
    Opto<float> compressed, reference;
    compressed.init (rate);
    reference.init (rate);
    // The setup runs after init, on the compressed instance only.
    setup (compressed);
    // A threshold of 100 sits far above any amplitude these tests feed, so the twin's detector
    // never passes it.
    reference.setThreshold (100.0f);

    double sumC[2] {}, sumR[2] {};
    for (int i = 0; i < frames; ++i)
    {
        float l = square (i, leftAmp), r = square (i, rightAmp);
        float rl = l, rr = r;
        compressed.processStereo (l, r, 0.0f);
        reference.processStereo (rl, rr, 0.0f);
        // The last 4000 frames make 100 whole periods, taken once gain reduction has had most of a
        // second to settle.
        if (i >= frames - 4000)
        {
            sumC[0] += std::abs (l); sumC[1] += std::abs (r);
            sumR[0] += std::abs (rl); sumR[1] += std::abs (rr);
        }
    }
    // These are ratios of mean magnitudes: 20 log10 of a ratio is the dB change the compressor
    // made on that channel.
    return { sumC[0] / sumR[0], sumC[1] / sumR[1] };
}

TEST (Opto, FreshCompressorReportsNoGainReduction)
{
    Opto<float> c;
    EXPECT_EQ (c.getGainReduction(), 0.0f);
    Opto<double> d;
    EXPECT_EQ (d.getGainReduction(), 0.0);
}

TEST (Opto, SteadyGainReductionFollowsTheStaticCurve)
{
    // 4:1 keeps 1/4 of the overshoot: gain reduction = 0.75 x (level - threshold); 100:1 keeps 1/100.
    struct Case { const char* name; float thresholdDb; float amplitude; bool limiter; double expectedDb; };
    // The first case works out as 0.5 being -6.02 dB, 13.98 dB over, 0.75 x 13.98 = 10.485 dB of
    // reduction; in the limiter case, 10 dB over x 0.99 = 9.9 dB.
    const Case cases[] = {
        { "half scale, -20 dB threshold", -20.0f, 0.5f, false, -0.75 * (20.0 * std::log10 (0.5) + 20.0) },
        { "-8 dB level, -20 dB threshold", -20.0f, static_cast<float> (dbToGain (-8.0)), false, -9.0 },
        { "level at threshold", -6.0f, static_cast<float> (dbToGain (-6.0)), false, 0.0 },
        { "limit 10 dB over", -30.0f, static_cast<float> (dbToGain (-20.0)), true, -9.9 },
        { "below threshold", -20.0f, 0.01f, false, 0.0 },
        { "silence", -20.0f, 0.0f, true, 0.0 },
    };

    for (const auto& c : cases)
    {
        Opto<float> opto;
        opto.init (rate);
        opto.setThreshold (c.thresholdDb);
        opto.setLimiter (c.limiter);
        for (int i = 0; i < oneSecond; ++i)
        {
            float l = square (i, c.amplitude), r = l;
            opto.processStereo (l, r, 0.0f);
            // This is checked on every frame, not only at the end: the reduction may never turn
            // positive, even while it builds up.
            ASSERT_LE (opto.getGainReduction(), 0.0f) << c.name;
        }
        EXPECT_NEAR (opto.getGainReduction(), c.expectedDb, 5.0e-3) << c.name;
    }
}

TEST (Opto, OutputIsTurnedDownByTheReportedGainReduction)
{
    const auto [left, right] = outputRatio ([] (Opto<float>& c) { c.setThreshold (-20.0f); },
                                            static_cast<float> (dbToGain (-8.0)), static_cast<float> (dbToGain (-8.0)), oneSecond);
    EXPECT_NEAR (20.0 * std::log10 (left), -9.0, 0.01);
    EXPECT_NEAR (20.0 * std::log10 (right), -9.0, 0.01);
}

TEST (Opto, StereoLinkTurnsDownTheQuietChannelToo)
{
    // Full-scale left with a near-silent right is detected at the mean magnitude, -6.02 dB.
    const float quiet = 0.001f;
    // The mean magnitude is 0.5005, or -6.01 dB, which is 13.99 dB over the threshold, so both
    // channels lose about 10.49 dB.
    const double expectedDb = -0.75 * (20.0 * std::log10 ((1.0 + quiet) / 2.0) + 20.0);
    const auto [left, right] = outputRatio ([] (Opto<float>& c) { c.setThreshold (-20.0f); }, 1.0f, quiet, oneSecond);
    EXPECT_NEAR (20.0 * std::log10 (left), expectedDb, 0.01);
    EXPECT_NEAR (20.0 * std::log10 (right), expectedDb, 0.01);
}

TEST (Opto, GainRaisesDetectorAndOutputBySixDecibels)
{
    // +6 dB on a -20 dB square at threshold -20: 6 dB over at 4:1 gives 4.5 dB reduction,
    // so the output is 6 - 4.5 = 1.5 dB above the unprocessed input.
    const float amp = static_cast<float> (dbToGain (-20.0));
    // The gain applies ahead of the detector as well as to the signal, so it changes both the
    // reduction and the output.
    const auto [left, right] = outputRatio ([] (Opto<float>& c) { c.setThreshold (-20.0f); c.setGain (6.0f); }, amp, amp, oneSecond);
    EXPECT_NEAR (20.0 * std::log10 (left), 1.5, 0.02);
    EXPECT_NEAR (20.0 * std::log10 (right), 1.5, 0.02);
}

TEST (Opto, MakeUpRaisesTheOutputOnly)
{
    // With no threshold set, the -20 dB square is expected to draw no reduction, so the whole 6 dB
    // of make-up shows in the ratio.
    const auto [left, right] = outputRatio ([] (Opto<float>& c) { c.setMakeUp (6.0f); }, 0.1f, 0.1f, oneSecond);
    EXPECT_NEAR (20.0 * std::log10 (left), 6.0, 0.01);
    EXPECT_NEAR (20.0 * std::log10 (right), 6.0, 0.01);
}

TEST (Opto, SideChainKeysTheDetectorWithItsGain)
{
    struct Case { const char* name; float gainDb; float key; float programme; double expectedDb; };
    const Case cases[] = {
        // Key 0.25 raised 6 dB reads as half scale: 0.75 x (-6.02 + 20).
        { "key times gain", 6.0f, 0.25f, 0.01f, -0.75 * (20.0 * std::log10 (0.25 * dbToGain (6.0)) + 20.0) },
        { "silent key releases a loud programme", 0.0f, 0.0f, 1.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        Opto<float> opto;
        opto.init (rate);
        opto.setThreshold (-20.0f);
        opto.setGain (c.gainDb);
        opto.setSideChain (true);
        for (int i = 0; i < oneSecond; ++i)
        {
            float l = square (i, c.programme), r = l;
            opto.processStereo (l, r, c.key);
        }
        EXPECT_NEAR (opto.getGainReduction(), c.expectedDb, 5.0e-3) << c.name;
    }
}

TEST (Opto, SideChainArgumentIsIgnoredWhileOff)
{
    Opto<float> a, b;
    a.init (rate);
    b.init (rate);
    a.setThreshold (-20.0f);
    b.setThreshold (-20.0f);
    for (int i = 0; i < 4410; ++i)
    {
        float al = square (i, 0.3f), ar = al, bl = al, br = al;
        a.processStereo (al, ar, 0.0f);
        // The only difference is a side-chain value of 1 instead of 0; with the side chain off,
        // the outputs must match bit for bit.
        b.processStereo (bl, br, 1.0f);
        ASSERT_EQ (al, bl);
        ASSERT_EQ (ar, br);
    }
}

TEST (Opto, LimiterOnThenOffLeavesCompression)
{
    Opto<float> opto;
    opto.init (rate);
    opto.setThreshold (-20.0f);
    opto.setLimiter (true);
    // Switching the limiter back off must bring back the 4:1 curve: 12 dB over gives 9 dB of
    // reduction.
    opto.setLimiter (false);
    for (int i = 0; i < oneSecond; ++i)
    {
        float l = square (i, static_cast<float> (dbToGain (-8.0))), r = l;
        opto.processStereo (l, r, 0.0f);
    }
    EXPECT_NEAR (opto.getGainReduction(), -9.0, 5.0e-3);
}

TEST (Opto, TwoStageReleaseAfterSteadyGainReduction)
{
    // R dB held, then silence: 0.6 R x e^(-t / 60 ms) + 0.4 R x e^(-t / 15 s), the e^-1
    // being the followers' 36.7 %.
    struct Case { double seconds; double expectedShare; double tolerance; };
    // A full-scale square is 20 dB over, so 15 dB is held. After 60 ms the fast share has fallen
    // to 36.7 %; 0.3 s is five fast time constants; after 15 s only the slow share is left, at
    // 36.7 % of its 0.4.
    const Case cases[] = {
        { 0.06, 0.6 * 0.367 + 0.4 * std::pow (0.367, 0.06 / 15.0), 0.005 },
        { 0.3, 0.6 * std::pow (0.367, 5.0) + 0.4 * std::pow (0.367, 0.3 / 15.0), 0.005 },
        { 15.0, 0.4 * 0.367, 0.005 },
    };

    for (const auto& c : cases)
    {
        Opto<float> opto;
        opto.init (rate);
        opto.setThreshold (-20.0f);
        for (int i = 0; i < 2 * oneSecond; ++i)
        {
            float l = square (i, 1.0f), r = l;
            opto.processStereo (l, r, 0.0f);
        }
        const double held = opto.getGainReduction();
        ASSERT_NEAR (held, -15.0, 1.0e-3);

        // For example, 0.06 s x 44100 gives 2646 silent frames.
        const int frames = static_cast<int> (std::lround (c.seconds * rate));
        for (int i = 0; i < frames; ++i)
        {
            float l = 0.0f, r = 0.0f;
            opto.processStereo (l, r, 0.0f);
        }
        EXPECT_NEAR (opto.getGainReduction() / held, c.expectedShare, c.tolerance) << c.seconds << " s";
    }
}

TEST (Opto, ReinitialisingKeepsGainReductionInProgress)
{
    Opto<float> opto;
    opto.init (rate);
    opto.setThreshold (-20.0f);
    for (int i = 0; i < oneSecond; ++i)
    {
        float l = square (i, 0.5f), r = l;
        opto.processStereo (l, r, 0.0f);
    }
    const float held = opto.getGainReduction();
    // Initialising again at a new rate keeps the reduction already built up; the next frame, at 96
    // kHz, must stay within 0.01 dB of it.
    opto.init (96000.0f);
    EXPECT_EQ (opto.getGainReduction(), held);

    float l = 0.5f, r = 0.5f;
    opto.processStereo (l, r, 0.0f);
    EXPECT_NEAR (opto.getGainReduction(), held, 0.01f);
}

TEST (Opto, MonoMatchesStereoWithTwoEqualChannels)
{
    Opto<float> mono, stereo;
    mono.init (rate);
    stereo.init (rate);
    mono.setThreshold (-18.0f);
    stereo.setThreshold (-18.0f);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < oneSecond; ++i)
    {
        // Full-scale bursts of 400 frames every 8000 frames, with the rest at one fifth of that,
        // so the compressor both attacks and releases during the run.
        const float x = dist (rng) * (i % 8000 < 400 ? 1.0f : 0.2f);
        float m = x, l = x, r = x;
        mono.processMono (m, 0.0f);
        stereo.processStereo (l, r, 0.0f);
        // Exact equality: mono processing must take the same arithmetic path as stereo processing
        // with two equal channels.
        ASSERT_EQ (m, l) << "frame " << i;
        ASSERT_EQ (mono.getGainReduction(), stereo.getGainReduction());
    }
}

TEST (Opto, NonFiniteFrameDoesNotPoisonLaterAudio)
{
    // The bad value reaches the left channel in the first frame only; the right channel carries a
    // finite 0.5 at the same time.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        Opto<float> opto;
        opto.init (rate);
        opto.setThreshold (-20.0f);
        float l = bad, r = 0.5f;
        opto.processStereo (l, r, 0.0f);
        EXPECT_TRUE (std::isfinite (opto.getGainReduction()));

        for (int i = 0; i < 4410; ++i)
        {
            l = square (i, 0.5f);
            r = l;
            opto.processStereo (l, r, 0.0f);
        }
        EXPECT_TRUE (std::isfinite (l) && std::isfinite (r));
        // A tenth of a second of the 0.5 square must build more than 1 dB of reduction again, out
        // of the 10.485 dB it settles at.
        EXPECT_LT (opto.getGainReduction(), -1.0f);
    }
}

// The float build differs from the double build by its samples' rounding only, also at the
// rates where the output high-pass sits closest to z = 1.
TEST (Opto, DoubleBuildAgreesWithSinglePrecision)
{
    // One second of frames at each rate, counted at that rate.
    for (float rate : { 48000.0f, 384000.0f })
    {
        Opto<float> f;
        Opto<double> d;
        f.init (rate);
        d.init (rate);
        f.setThreshold (-24.0f);
        d.setThreshold (-24.0);
        f.setLimiter (true);
        d.setLimiter (true);
        for (int i = 0; i < static_cast<int> (rate); ++i)
        {
            // The right channel is half the left, so the stereo link sees unequal channels.
            float fl = square (i, 0.4f), fr = 0.5f * fl;
            double dl = fl, dr = fr;
            f.processStereo (fl, fr, 0.0f);
            d.processStereo (dl, dr, 0.0);
            // 1e-7 is about one float ulp near 1, so the double build may differ by little more
            // than the float samples' own rounding.
            ASSERT_NEAR (fl, dl, 1.0e-7) << rate << " Hz, frame " << i;
            ASSERT_NEAR (fr, dr, 1.0e-7) << rate << " Hz, frame " << i;
        }
        EXPECT_NEAR (f.getGainReduction(), d.getGainReduction(), 1.0e-5) << rate;
    }
}
} // namespace
