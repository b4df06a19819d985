// The one mapping from parameter values to what the chain does, worked out by hand.
#include "ChainSettings.h"

#include <gtest/gtest.h>

namespace
{
TEST (ChainSettings, ThresholdFollowsTheInputGainAndAutoMakeUpGivesBackASixth)
{
    // Each case gives the expected threshold, -(knob + inputDb), and output gain. With auto
    // make-up on, the output gain gains -threshold / 6. That is negative when the threshold is
    // above 0 dB, as in the last case: 24 - 8 = 16.
    struct Case { float knob, inputDb, outputDb; bool autoGain; float thresholdDb, outputGainDb; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, false, 0.0f, 0.0f },
        { 12.0f, 0.0f, 0.0f, true, -12.0f, 2.0f },    // 12 / 6
        { 30.0f, 6.0f, 0.0f, true, -36.0f, 6.0f },    // (30 + 6) / 6
        { 18.0f, -6.0f, -3.0f, true, -12.0f, -1.0f }, // -3 + (18 - 6) / 6
        { 20.0f, 4.0f, 5.0f, false, -24.0f, 5.0f },   // without make-up the output gain stands
        { 0.0f, -48.0f, 24.0f, true, 48.0f, 16.0f },  // 24 + (0 - 48) / 6
    };

    for (const auto& c : cases)
    {
        ParameterValues v;
        v.thresholdKnob = c.knob;
        v.inputDb = c.inputDb;
        v.outputDb = c.outputDb;
        v.autoGainOn = c.autoGain;
        const auto s = ChainSettings::from (v);
        const auto where = "knob " + std::to_string (c.knob) + " input " + std::to_string (c.inputDb) + (c.autoGain ? " auto" : "");
        EXPECT_FLOAT_EQ (s.thresholdDb, c.thresholdDb) << where;
        EXPECT_FLOAT_EQ (s.outputGainDb, c.outputGainDb) << where;
        // The input gain passes through unchanged.
        EXPECT_EQ (s.inputGainDb, c.inputDb) << where;
    }
}

TEST (ChainSettings, DryShareAndWetShareAddUpToOne)
{
    struct Case { float percent, dry, wet; };
    // dry = percent / 100 and wet = 1 - dry; 15 % gives 0.15 and 0.85.
    for (const auto& c : { Case { 0.0f, 0.0f, 1.0f }, Case { 15.0f, 0.15f, 0.85f }, Case { 50.0f, 0.5f, 0.5f }, Case { 100.0f, 1.0f, 0.0f } })
    {
        ParameterValues v;
        v.wetDryPercent = c.percent;
        const auto s = ChainSettings::from (v);
        EXPECT_FLOAT_EQ (s.dryShare, c.dry) << c.percent;
        EXPECT_FLOAT_EQ (s.wetShare, c.wet) << c.percent;
    }
}

TEST (ChainSettings, OversamplingIndexIsTruncatedAndHeldInRange)
{
    struct Case { float value; int index; };
    // The value is truncated toward zero, then held within 0 to 3: 2.9 becomes 2, -1 becomes 0 and
    // 7 becomes 3.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 1.0f, 1 }, Case { 2.9f, 2 }, Case { 3.0f, 3 }, Case { -1.0f, 0 }, Case { 7.0f, 3 } })
    {
        ParameterValues v;
        v.oversampling = c.value;
        EXPECT_EQ (ChainSettings::from (v).oversamplingIndex, c.index) << c.value;
    }
}

TEST (ChainSettings, SwitchesAndKeySettingsPassThrough)
{
    ParameterValues v;
    v.sideChainOn = true;
    v.limiterOn = true;
    v.sideChainGain = 2.5f;
    v.sideChainHz = 90.0f;
    v.sideChainQ = 0.3f;
    v.lowCutHz = 40.0f;
    const auto s = ChainSettings::from (v);
    EXPECT_TRUE (s.sideChainOn);
    EXPECT_TRUE (s.limiterOn);
    EXPECT_EQ (s.sideChainGain, 2.5f);
    EXPECT_EQ (s.sideChainHz, 90.0f);
    EXPECT_EQ (s.sideChainResonance, 0.3f);
    EXPECT_EQ (s.lowCutHz, 40.0f);

    // Reusing v shows that both switches follow each new value passed to from.
    v.sideChainOn = false;
    v.limiterOn = false;
    EXPECT_FALSE (ChainSettings::from (v).sideChainOn);
    EXPECT_FALSE (ChainSettings::from (v).limiterOn);
}
} // namespace
