/*
 * Checks the processor's thirteen parameters as a host sees them: nine float knobs at indices 0 to
 * 8 in the order of the table below, three switches at 9 to 11 and the oversampling choice at 12,
 * each with its exact name, unit, range and default. It then checks how normalised host values map
 * to real values through each range's skew and snap to its interval, and that knob8 has no effect
 * on the audio. Each case builds its own ProcessorHarness, so no setting carries between cases.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// One row per float parameter; its position in the array is the parameter's host index, and start,
// end, interval and skew are compared exactly against the parameter's range.
struct ExpectedFloat
{
    const char* id;
    const char* name;
    const char* label; // the unit hosts show beside the value
    float start, end, interval, skew, defaultValue;
};

// Worked out by hand from the product's parameter list, not read back from the code's table.
const ExpectedFloat expectedFloats[] = {
    { "knob2", "Sidechain Gain", "", 0.0f, 4.0f, 0.01f, 1.0f, 1.5f },
    { "knob3", "Sidechain Freq", "Hz", 20.0f, 200.0f, 1.0f, 0.5f, 60.0f },
    { "knob4", "Sidechain Q", "", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { "knob5", "Locut Freq", "Hz", 20.0f, 100.0f, 0.1f, 0.3f, 20.0f },
    { "knob6", "Threshold", "dB", 0.0f, 30.0f, 0.001f, 1.0f, 0.0f },
    { "knob7", "wet/dry", "%", 0.0f, 100.0f, 0.0001f, 1.0f, 0.0f },
    { "knob8", "Knob8", "%", 0.0f, 100.0f, 0.0001f, 1.0f, 100.0f },
    { "knob9", "Input Gain", "dB", -48.0f, 24.0f, 0.1f, 1.8f, 0.0f },
    { "knob10", "Output Gain", "dB", -48.0f, 24.0f, 0.1f, 1.8f, 0.0f },
};

TEST (Parameters, ThirteenInHostOrderWithTheirMetadataAndDefaults)
{
    ProcessorHarness h;
    const auto& params = h.processor.getParameters();
    // 9 floats + 3 switches + 1 choice; asserting first keeps the indexing below inside the list.
    ASSERT_EQ (params.size(), 13);

    for (size_t i = 0; i < std::size (expectedFloats); ++i)
    {
        const auto& e = expectedFloats[i];
        // The cast yields null when the slot holds another parameter type, so a parameter out of
        // order fails here.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[(int) i]);
        ASSERT_NE (p, nullptr) << e.id;
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_EQ (p->range.start, e.start) << e.id;
        EXPECT_EQ (p->range.end, e.end) << e.id;
        EXPECT_EQ (p->range.interval, e.interval) << e.id;
        EXPECT_EQ (p->range.skew, e.skew) << e.id;
        EXPECT_FALSE (p->range.symmetricSkew);
        // Read straight after construction, so this is the default in real units.
        EXPECT_EQ (p->get(), e.defaultValue) << e.id;
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getVersionHint(), 0);
    }

    struct ExpectedBool { const char* id; const char* name; const char* label; };
    const ExpectedBool bools[] = {
        { "filter power", "Sidechain  on/off", "" },
        { "drive power", "AutoGain on/off", "" },
        { "comp power", "CompLimit Switch", "" },
    };
    for (size_t i = 0; i < std::size (bools); ++i)
    {
        auto* p = dynamic_cast<juce::AudioParameterBool*> (params[(int) (9 + i)]);
        ASSERT_NE (p, nullptr) << bools[i].id;
        EXPECT_EQ (p->getParameterID(), bools[i].id);
        EXPECT_EQ (p->getName (100), bools[i].name);
        EXPECT_EQ (p->getLabel(), bools[i].label);
        EXPECT_FALSE (p->get());
    }

    auto* os = dynamic_cast<juce::AudioParameterChoice*> (params[12]);
    ASSERT_NE (os, nullptr);
    EXPECT_EQ (os->getParameterID(), "os");
    EXPECT_EQ (os->getName (100), "OverSampling");
    EXPECT_EQ (os->getLabel(), "");
    EXPECT_EQ (os->choices, juce::StringArray ({ "1x", "2x", "4x", "8x" }));
    EXPECT_EQ (os->getIndex(), 0);
    // Numbering starts at knob2; no parameter is registered as knob1.
    EXPECT_EQ (h.processor.getValueTreeState().getParameter ("knob1"), nullptr);
}

TEST (Parameters, HalfTravelAndSnapping)
{
    struct Case { const char* id; float normalised; float expected; float tolerance; };
    // Half travel maps to start + span x 0.5^(1/skew), then snaps to the interval. For knob5,
    // 0.5^(1/0.3) is about 0.099, so 20 + 80 x 0.099 = 27.94, which snaps to 27.9; the tolerances
    // on knob9 and knob5 allow for that grid step.
    const Case halfTravel[] = {
        { "knob3", 0.5f, 65.0f, 0.0f },  // skew 0.5: 20 + 180 x 0.25
        { "knob9", 0.5f, 0.99f, 0.06f }, // skew 1.8: -48 + 72 x 0.5^(1/1.8), on the 0.1 grid
        { "knob5", 0.5f, 27.9f, 0.06f },
        { "knob2", 0.5f, 2.0f, 0.0f },
    };
    for (const auto& c : halfTravel)
    {
        ProcessorHarness h;
        h.processor.getValueTreeState().getParameter (c.id)->setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (h.get (c.id), c.expected, c.tolerance) << c.id;
    }

    const Case snapping[] = {
        { "knob3", 0.0f, 60.0f, 0.0f }, // 60.4 Hz lands on a whole Hz
        { "knob9", 0.0f, 1.2f, 1.0e-5f },
        { "knob10", 0.0f, -3.5f, 1.0e-5f },
    };
    // Real-unit values, set one per case: each should snap to its interval, 1.234 to 1.2 and -3.46
    // to -3.5.
    const float hostValues[] = { 60.4f, 1.234f, -3.46f };
    for (size_t i = 0; i < std::size (snapping); ++i)
    {
        ProcessorHarness h;
        h.set (snapping[i].id, hostValues[i]);
        EXPECT_NEAR (h.get (snapping[i].id), snapping[i].expected, snapping[i].tolerance) << snapping[i].id;
    }
}

TEST (Parameters, Knob8ChangesNothingAudible)
{
    // Threshold 20 dB makes the compressor work, so a knob8 path through the dynamics would show;
    // 9600 samples are 0.2 s at 48 kHz, processed in place.
    const auto render = [] (float knob8)
    {
        ProcessorHarness h;
        h.set ("knob8", knob8);
        h.set ("knob6", 20.0f);
        h.prepare (48000.0, 256);
        auto signal = makeSignal (2, 9600, [] (int c, int i) { return sine (c == 0 ? 220.0 : 330.0, 48000.0, i, 0.8f); });
        h.processInBlocks (signal, 256);
        return signal;
    };

    const auto a = render (0.0f);
    const auto b = render (100.0f);
    // Exact equality at both ends of knob8's range: the output must not change at all, not merely
    // stay close.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i));
}
} // namespace
