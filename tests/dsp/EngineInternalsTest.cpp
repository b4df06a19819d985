// The engine and its building blocks, each through its own header.
#include "Biquad.h"
#include "CompressorStereo.h"
#include "EnvelopeFollower.h"
#include "Smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Drovak::Compressor;

namespace
{
constexpr float rate = 44100.0f;

//==============================================================================
TEST (Smoother, ZeroTimeJumpsToTargetInOneStep)
{
    Smoother<float> s { 0.0f, -4.605f, 1.0f };
    EXPECT_EQ (s.coefficient, 1.0f);
    EXPECT_EQ (s.process (0.25f), 0.25f);
}

TEST (Smoother, TwentyMillisecondsCoverNinetyNinePercentThenLandExactly)
{
    Smoother<float> s { 20.0f, -4.605f, 1.0f };
    EXPECT_FLOAT_EQ (s.coefficient, 0.005207479f);

    for (int step = 1; step < 882; ++step)
        s.process (0.5f);
    EXPECT_NEAR (s.process (0.5f), 0.505f, 1.0e-4f); // step 882 = 20 ms

    float value = 0.0f;
    for (int step = 883; step <= 2159; ++step)
        value = s.process (0.5f);
    EXPECT_NE (value, 0.5f) << "lands one step early";

    for (int step = 2160; step <= 3000; ++step)
        ASSERT_EQ (s.process (0.5f), 0.5f) << "step " << step;
}

TEST (Smoother, PrepareResetsOnlyTheStallDetector)
{
    struct Case { float current, previous; };
    for (auto c : { Case { 0.0f, 1.0f }, Case { 0.25f, -0.25f }, Case { -2.0f, 2.0f } })
    {
        Smoother<float> s { 20.0f, -4.605f, c.current };
        s.prepare (48000.0f);
        EXPECT_EQ (s.current, c.current);
        EXPECT_EQ (s.previous, c.previous);
        EXPECT_EQ (s.sampleRate, 48000.0f);
        EXPECT_FLOAT_EQ (s.coefficient, 1.0f - std::exp (-4.605f / 960.0f));
    }
}

TEST (Smoother, TargetEqualToCurrentStaysPut)
{
    Smoother<float> s { 20.0f, -4.605f, 0.75f };
    EXPECT_EQ (s.process (0.75f), 0.75f);
    EXPECT_EQ (s.process (0.75f), 0.75f);
    EXPECT_EQ (s.previous, 0.75f);
    EXPECT_EQ (s.process (0.75f), 0.75f);
}

TEST (Smoother, NewTargetAfterLandingGlidesFromTheLandedValue)
{
    Smoother<float> s { 20.0f, -4.605f, 0.0f };
    for (int i = 0; i < 4000; ++i)
        s.process (1.0f);
    ASSERT_EQ (s.current, 1.0f);
    const float next = s.process (0.0f);
    EXPECT_FLOAT_EQ (next, 1.0f - 0.005207479f);
}

//==============================================================================
// Single-precision coefficients at 44100 Hz, before and after the first prepare. The
// construction values follow the 99 % definition; prepare switches the followers to 63.3 %.
// The control path (smoothers and opto stages) keeps the double build's coefficients in the
// float build too.
TEST (Coefficients, SinglePrecisionAt44100)
{
    CompressorStereo<float> e;
    EXPECT_DOUBLE_EQ (e.inputGainSmoother.coefficient, 0.0052074820179749404);
    EXPECT_DOUBLE_EQ (e.fastStage.attackCoeff, 0.010387846166982406);
    EXPECT_DOUBLE_EQ (e.slowStage.attackCoeff, 0.010387846166982406);
    EXPECT_DOUBLE_EQ (e.fastStage.releaseCoeff, 0.0017388491832811548);
    EXPECT_DOUBLE_EQ (e.slowStage.releaseCoeff, 6.9614267145245989e-06);
    EXPECT_EQ (e.floorLevel, 1.5848926e-05f);

    e.prepare (rate);
    EXPECT_DOUBLE_EQ (e.fastStage.attackCoeff, 0.0022704196792004971);
    EXPECT_DOUBLE_EQ (e.slowStage.attackCoeff, 0.0022704196792004971);
    EXPECT_DOUBLE_EQ (e.fastStage.releaseCoeff, 0.00037876174995177259);
    // Formed in single precision this would be 1.4901161e-06, 1.7 % short.
    EXPECT_DOUBLE_EQ (e.slowStage.releaseCoeff, 1.5153328450923098e-06);
    EXPECT_DOUBLE_EQ (e.ratioSmoother.coefficient, 0.0052074820179749404);
}

// The double build widens the single-precision constants instead of using exact ones.
TEST (Coefficients, DoublePrecisionAt44100UsesWidenedConstants)
{
    CompressorStereo<double> e;
    EXPECT_DOUBLE_EQ (e.inputGainSmoother.coefficient, 0.0052074820179749404);
    EXPECT_DOUBLE_EQ (e.inputGainSmoother.logResidual, -4.605000019073486);
    EXPECT_DOUBLE_EQ (e.fastStage.logResidual, -1.0023934841156006);
    EXPECT_DOUBLE_EQ (e.fastStage.attackCoeff, 0.010387846166982406);
    EXPECT_DOUBLE_EQ (e.fastStage.releaseCoeff, 0.0017388491832811548);
    EXPECT_DOUBLE_EQ (e.slowStage.releaseCoeff, 6.9614267145245989e-06);
    EXPECT_DOUBLE_EQ (e.floorLevel, 1.5848931924611141e-05);
    EXPECT_DOUBLE_EQ (e.stageMix, static_cast<double> (0.4f));

    e.prepare (rate);
    EXPECT_DOUBLE_EQ (e.fastStage.attackCoeff, 0.0022704196792004971);
    EXPECT_DOUBLE_EQ (e.fastStage.releaseCoeff, 0.00037876174995177259);
    EXPECT_DOUBLE_EQ (e.slowStage.releaseCoeff, 1.5153328450923098e-06);
    EXPECT_EQ (e.highPass.sampleRate, 44100.0f);
}

//==============================================================================
TEST (EnvelopeFollower, RisesWithAttackFallsWithReleaseAndHoldsOnNaN)
{
    EnvelopeFollower f { 10.0f, 60.0f };
    f.prepare (rate);
    EXPECT_DOUBLE_EQ (f.process (1.0), f.attackCoeff);
    const double afterRise = f.state;
    EXPECT_DOUBLE_EQ (f.process (0.0), afterRise - afterRise * f.releaseCoeff);
    const double held = f.state;
    EXPECT_EQ (f.process (std::numeric_limits<double>::quiet_NaN()), held);
    EXPECT_EQ (f.process (held), held);
}

// The follower picks its step without a branch and forms it as a weighted sum; it must land
// where the plain rule (attack while rising, release while falling, hold otherwise) lands, to
// the rounding of a double.
TEST (EnvelopeFollower, MatchesThePlainRule)
{
    for (auto times : { std::pair<float, float> { 10.0f, 60.0f }, { 10.0f, 15000.0f }, { 50.0f, 5.0f } })
    {
        EnvelopeFollower f { times.first, times.second };
        f.prepare (rate);
        double reference = 0.0;
        std::uint32_t seed = 12345;
        for (int i = 0; i < 200000; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const double target = (i % 5000) < 100 ? 0.0 : static_cast<float> (seed >> 8) / 16777216.0f * 20.0f;

            if (target > reference)
                reference += (target - reference) * f.attackCoeff;
            else if (target < reference)
                reference += (target - reference) * f.releaseCoeff;

            ASSERT_NEAR (f.process (target), reference, 1.0e-12 * (1.0 + reference)) << "step " << i << " attack " << times.first;
        }
    }
}

// The engine steps its fast and slow stages in the two lanes of one register: each lane must
// land exactly where its follower stepping alone lands, NaN, infinite and equal targets included.
TEST (EnvelopeFollower, TwoInLanesStepExactlyAsEachAlone)
{
    EnvelopeFollower fast { 10.0, 60.0 }, slow { 10.0, 15000.0 };
    fast.prepare (96000.0);
    slow.prepare (96000.0);
    auto fastInLane = fast, slowInLane = slow;
    EnvelopeLanes lanes (fastInLane, slowInLane);

    std::uint32_t seed = 777;
    for (int i = 0; i < 100000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        double target = static_cast<float> (seed >> 8) / 16777216.0f * 30.0f;
        switch (i % 997)
        {
            case 10: target = std::numeric_limits<double>::quiet_NaN(); break;
            case 20: target = std::numeric_limits<double>::infinity(); break;
            case 30: target = fast.state; break;
            default: if (i % 4000 < 1500) target = 0.0; break;
        }

        const auto both = lanes.process (target);
        ASSERT_EQ (both.left(), fast.process (target)) << "step " << i;
        ASSERT_EQ (both.right(), slow.process (target)) << "step " << i;
    }

    lanes.store (fastInLane, slowInLane);
    EXPECT_EQ (fastInLane.state, fast.state);
    EXPECT_EQ (slowInLane.state, slow.state);
}

//==============================================================================
// Gain of a filter channel for a sine, measured after the transient.
double sineGainDb (Biquad& b, int channel, double frequency, float sampleRate)
{
    double peak = 0.0;
    const int n = static_cast<int> (sampleRate); // one second
    for (int i = 0; i < n; ++i)
    {
        const auto x = std::sin (2.0 * 3.14159265358979323846 * frequency * i / sampleRate);
        const auto y = b.process (channel, x);
        if (i > n / 2)
            peak = std::max (peak, std::abs (y));
    }
    return 20.0 * std::log10 (peak);
}

TEST (Biquad, OutputFilterResponsesAt44100)
{
    struct Case { const char* name; int type; double frequency; double expectedDb; double tolerance; };
    const Case cases[] = {
        { "high-pass passes 1 kHz", 4, 1000.0, 0.0, 0.01 },
        { "low-pass passes 1 kHz", 3, 1000.0, 0.0, 0.01 },
        { "low-pass corner is Q = 2/3", 3, 15000.0, 20.0 * std::log10 (2.0 / 3.0), 0.02 },
        { "high-pass corner is Q = 2/3", 4, 30.0, 20.0 * std::log10 (2.0 / 3.0), 0.02 },
    };

    for (const auto& c : cases)
    {
        for (int channel : { 0, 1 })
        {
            Biquad b { static_cast<Biquad::Type> (c.type), c.type == 3 ? 15000.0 : 30.0, static_cast<double> (0.5f) };
            b.prepare (rate);
            EXPECT_NEAR (sineGainDb (b, channel, c.frequency, rate), c.expectedDb, c.tolerance) << c.name;
        }
    }
}

TEST (Biquad, HighPassBlocksDirectCurrent)
{
    CompressorStereo<float> e;
    float y = 1.0f;
    for (int i = 0; i < 44100 * 2; ++i)
        y = e.highPass.process (0, 1.0f);
    EXPECT_NEAR (y, 0.0f, 1.0e-6f);
}

TEST (Biquad, PrepareClearsStateSoTheFirstOutputIsB0TimesInput)
{
    CompressorStereo<float> e;
    for (int i = 0; i < 100; ++i)
        e.lowPass.process (0, 0.3f);
    e.lowPass.prepare (48000.0f);
    EXPECT_EQ (e.lowPass.sampleRate, 48000.0f);
    EXPECT_EQ (e.lowPass.process (0, 0.5f), e.lowPass.sections[0].b0 * 0.5f);
}

TEST (Biquad, ChannelsKeepSeparateState)
{
    CompressorStereo<float> e;
    for (int i = 0; i < 64; ++i)
    {
        e.lowPass.process (0, i % 2 == 0 ? 1.0f : -0.5f);
        ASSERT_EQ (e.lowPass.process (1, 0.0f), 0.0f);
    }
}

// Below 30 kHz the 15 kHz corner would sit above Nyquist and the section would blow up.
TEST (Biquad, StaysStableAtLowSampleRates)
{
    for (float lowRate : { 8000.0f, 22050.0f, 29000.0f })
    {
        CompressorStereo<float> e;
        e.lowPass.prepare (lowRate);
        e.highPass.prepare (lowRate);
        float y = 0.0f;
        for (int i = 0; i < 20000; ++i)
            y = e.lowPass.process (0, e.highPass.process (0, (i / 7) % 2 == 0 ? 0.5f : -0.5f));
        EXPECT_TRUE (std::isfinite (y)) << lowRate;
        EXPECT_LT (std::abs (y), 2.0f) << lowRate;
    }
}

// 352.8 kHz oversampled 8x runs the engine at 2.8 MHz: the 15 s stage must still release and
// the 30 Hz high-pass must still block DC, with poles a hair inside z = 1.
TEST (Engine, StaysUsableAtMegahertzRates)
{
    constexpr float megaRate = 352800.0f * 8.0f;
    CompressorStereo<float> e;
    e.prepare (megaRate);
    const double exactRelease = 1.0 - std::exp (-1.0023935 / (15000.0 * 0.001 * megaRate));
    EXPECT_NEAR (e.slowStage.releaseCoeff, exactRelease, exactRelease * 1.0e-3);
    EXPECT_GT (e.fastStage.releaseCoeff, 0.0f);

    e.highPass.prepare (megaRate);
    e.lowPass.prepare (megaRate);
    float y = 1.0f;
    for (int i = 0; i < static_cast<int> (megaRate); ++i) // one second of DC
        y = e.highPass.process (0, 0.8f);
    EXPECT_LT (std::abs (y), 1.0e-3f);

    EXPECT_NEAR (sineGainDb (e.highPass, 1, 1000.0, megaRate), 0.0, 0.01);
    EXPECT_NEAR (sineGainDb (e.lowPass, 1, 1000.0, megaRate), 0.0, 0.01);
}

TEST (Biquad, CookbookCoefficientsAt44100)
{
    // Worked by hand: w0 = 2 pi 15000 / 44100, alpha = sin w0 * sinh(ln2 / 2 / 0.5) = 0.75 sin w0.
    const double w0 = 6.2831855 * 15000.0 / 44100.0;
    const double alpha = 0.75 * std::sin (w0);
    const double c = std::cos (w0);
    CompressorStereo<double> e;
    const auto& s = e.lowPass.sections[1];
    EXPECT_NEAR (s.a0, 1.0 + alpha, 1.0e-7);
    EXPECT_NEAR (s.b0, (1.0 - c) / 2.0 / (1.0 + alpha), 1.0e-7);
    EXPECT_NEAR (s.b1, (1.0 - c) / (1.0 + alpha), 1.0e-7);
    EXPECT_NEAR (s.a1, -2.0 * c / (1.0 + alpha), 1.0e-7);
    EXPECT_NEAR (s.a2, (1.0 - alpha) / (1.0 + alpha), 1.0e-7);
}

// A NaN or infinite sample comes out once, but must not leave the filters' recursive state
// poisoned; the other channel's filters carry on undisturbed.
TEST (Engine, FiltersRecoverAfterANonFiniteSample)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        CompressorStereo<float> e;
        e.prepare (rate);
        float l = 0.1f, r = 0.1f;
        for (int i = 0; i < 100; ++i)
            e.process (l = 0.1f, r = 0.1f, 0.0f);
        const auto rightState = e.lowPass.sections[1].y1;

        l = bad;
        r = 0.1f;
        e.process (l, r, 0.0f);
        EXPECT_FALSE (std::isfinite (l));
        EXPECT_NE (e.lowPass.sections[1].y1, 0.0f);
        EXPECT_NE (e.lowPass.sections[1].y1, rightState);
        EXPECT_EQ (e.highPass.sections[0].y1, 0.0f);

        e.process (l = 0.1f, r = 0.1f, 0.0f);
        EXPECT_TRUE (std::isfinite (l));
        EXPECT_TRUE (std::isfinite (r));
    }
}

//==============================================================================
TEST (Engine, StaticCurveTargets)
{
    // Targets in dB of gain reduction, once the smoothers have settled.
    struct Case { float thresholdDb, ratio, levelDb, expectedTarget; };
    const Case cases[] = {
        { -20.0f, 4.0f, -8.0f, 9.0f },
        { -20.0f, 4.0f, -20.0f, 0.0f },   // exactly at the threshold
        { -20.0f, 4.0f, -30.0f, 0.0f },
        { -20.0f, 100.0f, -10.0f, 9.9f }, // limiter: 10 dB over
        { -100.0f, 4.0f, -120.0f, 3.0f }, // below the floor, read as -96 dB
    };

    for (const auto& c : cases)
    {
        CompressorStereo<float> e;
        e.prepare (rate);
        e.threshold = c.thresholdDb;
        e.ratio = c.ratio;
        const float amplitude = std::pow (10.0f, c.levelDb / 20.0f);
        for (int i = 0; i < 44100; ++i)
        {
            float l = (i % 40 < 20) ? amplitude : -amplitude, r = l;
            e.process (l, r, 0.0f);
        }
        EXPECT_NEAR (-e.gainReduction, c.expectedTarget, 2.0e-3f) << "level " << c.levelDb << " ratio " << c.ratio;
        EXPECT_LE (e.gainReduction, 0.0f);
    }
}

TEST (Engine, NaNInputKeepsGainReductionFinite)
{
    CompressorStereo<float> e;
    e.prepare (rate);
    e.threshold = -20.0f;
    for (int i = 0; i < 4410; ++i)
    {
        float l = 0.5f, r = 0.5f;
        e.process (l, r, 0.0f);
    }
    const float before = e.gainReduction;
    float l = std::numeric_limits<float>::quiet_NaN(), r = 0.5f;
    e.process (l, r, 0.0f);
    EXPECT_TRUE (std::isnan (l));
    EXPECT_EQ (e.gainReduction, before);

    l = r = 0.5f;
    e.process (l, r, 0.0f);
    EXPECT_TRUE (std::isfinite (l) && std::isfinite (r));
    EXPECT_TRUE (std::isfinite (e.gainReduction));
}
} // namespace
