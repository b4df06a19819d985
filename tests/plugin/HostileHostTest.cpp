// What a careless or hostile host can send: tiny blocks, absurd levels, rates far below audio
// rates, bloated or oversized states. None of it may cost more per sample than ordinary use,
// leave the output broken, or keep junk in the state.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
constexpr float largestFloat = 3.4e38f;

juce::MemoryBlock stateOf (BrevaneProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

juce::MemoryBlock blobOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

TEST (HostileHost, OneSampleBlocksCostTheMetersConstantWorkPerBlock)
{
    ProcessorHarness h;
    h.prepare (48000.0, 1);
    const auto& detector = h.processor.getInputRmsDetector (0);
    ASSERT_EQ (detector.getWindowLength(), 14400u);

    const int blocks = 3 * 14400;
    auto signal = makeSignal (2, blocks, [] (int, int i) { return sine (440.0, 48000.0, i, 0.5f); });
    h.processInBlocks (signal, 1);

    EXPECT_LE (detector.getEntriesSummed(), static_cast<std::uint64_t> (3 * blocks));
    EXPECT_NEAR (h.processor.levelInLeft.rms.load(), 0.5f / std::sqrt (2.0f), 1.0e-3f);
}

// The running sum against a plain sum of the window, through loud and quiet stretches and a
// huge entry coming and going.
TEST (HostileHost, RunningRmsMatchesAPlainSumOfTheWindow)
{
    RMSLevelDetector d;
    d.initialize (1000.0f, 10.0f, 0); // 30 entries
    std::vector<float> reference (30, 0.0f);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

    for (int i = 0; i < 600; ++i)
    {
        float entry = uniform (rng) * (i % 97 < 40 ? 1.0f : 1.0e-6f);
        if (i == 200)
            entry = largestFloat;
        d.push (entry);
        reference[static_cast<size_t> (i % 30)] = entry;

        double sum = 0.0;
        for (auto v : reference)
            sum += v;
        const auto expected = std::sqrt (sum / 30.0);
        ASSERT_NEAR (d.getLevel(), expected, expected * 1.0e-6 + 1.0e-12) << i;
    }
}

// Four samples at the largest float overflow every recursive filter they pass; each must come
// back from it, at every factor, with the low-cut on and off, keyed and not.
TEST (HostileHost, LargestFloatClickLeavesTheStreamCleanAfterwards)
{
    const int block = 256;
    for (int os = 0; os <= Parameters::maxOversamplingIndex; ++os)
        for (float lowCut : { 20.0f, 50.0f })
            for (bool keyed : { false, true })
            {
                const auto render = [&] (bool click)
                {
                    ProcessorHarness h;
                    h.set ("os", static_cast<float> (os));
                    h.set ("knob5", lowCut);
                    h.set ("filter power", keyed ? 1.0f : 0.0f);
                    h.set ("knob6", 10.0f);
                    h.prepare (48000.0, block);
                    auto signal = makeSignal (2, 48000, [&] (int, int i)
                                              { return click && i >= 1000 && i < 1004 ? largestFloat : sine (220.0, 48000.0, i, 0.3f); });
                    h.processInBlocks (signal, block);
                    return signal;
                };

                const auto clicked = render (true);
                const auto clean = render (false);
                const auto where = "os " + std::to_string (os) + " low-cut " + std::to_string (lowCut) + (keyed ? " keyed" : "");
                for (int c = 0; c < 2; ++c)
                    for (int i = 12000; i < 48000; ++i)
                        ASSERT_TRUE (std::isfinite (clicked.getSample (c, i))) << where << " channel " << c << " sample " << i;
                EXPECT_GT (clicked.getRMSLevel (0, 24000, 24000), 0.5f * clean.getRMSLevel (0, 24000, 24000)) << where;
            }
}

// One sample at the largest float is no audio: at every factor alike it enters as silence.
// Nothing comes out far above the input, and no ducking lingers after it.
TEST (HostileHost, LargestFloatSampleIsHandledAlikeAtEveryFactor)
{
    for (int os = 0; os <= Parameters::maxOversamplingIndex; ++os)
    {
        const auto render = [os] (bool click)
        {
            ProcessorHarness h;
            h.set ("os", static_cast<float> (os));
            h.set ("knob6", 10.0f);
            h.prepare (48000.0, 256);
            auto signal = makeSignal (2, 96000, [&] (int, int i) { return click && i == 1000 ? largestFloat : sine (220.0, 48000.0, i, 0.3f); });
            h.processInBlocks (signal, 256);
            return signal;
        };

        const auto clicked = render (true);
        const auto clean = render (false);
        float loudest = 0.0f, laterDifference = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < clicked.getNumSamples(); ++i)
            {
                ASSERT_TRUE (std::isfinite (clicked.getSample (c, i))) << "os " << os << " sample " << i;
                loudest = std::max (loudest, std::abs (clicked.getSample (c, i)));
                if (i >= 24000)
                    laterDifference = std::max (laterDifference, std::abs (clicked.getSample (c, i) - clean.getSample (c, i)));
            }
        EXPECT_LT (loudest, 0.5f) << "os " << os; // the sine is 0.3, the compressor only turns it down
        EXPECT_LT (laterDifference, 1.0e-4f) << "os " << os; // half a second on, as if no click had come
    }
}

// The key's filter and oversampler rest while the side-chain is off; switched on they start
// from silence, and the keyed compressor then works as one keyed from the start.
TEST (HostileHost, SideChainSwitchedOnLateKeysAsIfOnFromTheStart)
{
    for (int os : { 0, 2 })
    {
        const auto gainReduction = [os] (bool late)
        {
            ProcessorHarness h;
            h.set ("os", static_cast<float> (os));
            h.set ("knob6", 24.0f);
            h.set ("filter power", late ? 0.0f : 1.0f);
            h.prepare (48000.0, 256);
            // Below the threshold either way: only the key path's own state differs.
            auto first = makeSignal (2, 24000, [] (int, int i) { return sine (3000.0, 48000.0, i, 0.01f) + sine (50.0, 48000.0, i, 0.01f); });
            h.processInBlocks (first, 256);
            h.set ("filter power", 1.0f);
            auto then = makeSignal (2, 48000, [] (int, int i) { return sine (3000.0, 48000.0, i, 0.9f) + sine (50.0, 48000.0, i, 0.5f); });
            h.processInBlocks (then, 256);
            for (int i = 0; i < 48000; ++i)
                EXPECT_TRUE (std::isfinite (then.getSample (0, i)));
            return h.processor.getGainReductionDb();
        };

        const auto fromStart = gainReduction (false);
        EXPECT_LT (fromStart, -3.0f) << "os " << os;
        EXPECT_NEAR (gainReduction (true), fromStart, 0.5f) << "os " << os;
    }
}

// At rates below 200 Hz the low-cut's range reaches past half the rate, where a high-pass
// design is unstable: its corner is held below.
TEST (HostileHost, LowCutStaysStableAtVeryLowRates)
{
    struct Case { double rate; float lowCutHz; };
    const Case cases[] = { { 150.0, 100.0f }, { 100.0, 60.0f }, { 120.0, 59.9f } };
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set ("knob5", c.lowCutHz);
        h.set ("knob7", 100.0f); // dry: the low-cut straight to the output
        h.prepare (c.rate, 32);
        std::mt19937 rng (9);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        auto signal = makeSignal (2, static_cast<int> (c.rate) * 20, [&] (int, int) { return noise (rng); });
        h.processInBlocks (signal, 32);

        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < signal.getNumSamples(); ++i)
            {
                ASSERT_TRUE (std::isfinite (signal.getSample (ch, i))) << c.rate << " Hz, sample " << i;
                peak = std::max (peak, std::abs (signal.getSample (ch, i)));
            }
        EXPECT_LT (peak, 2.0f) << c.rate << " Hz";
    }
}

// A state keeps what it defines: the parameters and the two preset properties. Anything else a
// blob carries (other properties, other children, duplicates) is not loaded and never saved again.
TEST (HostileHost, LoadingKeepsOnlyTheParametersAndThePresetProperties)
{
    ProcessorHarness a;
    auto tree = juce::ValueTree::readFromData (stateOf (a.processor).getData(), stateOf (a.processor).getSize());
    ASSERT_TRUE (tree.isValid());
    tree.setProperty ("Current_Selected_Preset", "Bloated", nullptr);
    for (int i = 0; i < 50; ++i)
        tree.setProperty ("junk" + juce::String (i), i, nullptr);
    tree.getChildWithProperty ("id", "knob6").setProperty ("value", 7.0, nullptr);
    tree.getChildWithProperty ("id", "knob6").setProperty ("extra", "x", nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "knob6" }, { "value", 25.0 } }), nullptr); // a second knob6
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "knob99" }, { "value", 1.0 } }), nullptr);
    tree.appendChild (juce::ValueTree ("Junk", { { "id", "knob2" }, { "value", 2.0 } }), nullptr);
    tree.getChildWithProperty ("id", "knob3").appendChild (juce::ValueTree ("Nested"), nullptr);

    const auto blob = blobOf (tree);
    ProcessorHarness b;
    b.processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_FLOAT_EQ (b.get ("knob6"), 25.0f); // the last PARAM of an id wins, as it did before
    EXPECT_FLOAT_EQ (b.get ("knob2"), 1.5f);

    const auto saved = juce::ValueTree::readFromData (stateOf (b.processor).getData(), stateOf (b.processor).getSize());
    EXPECT_EQ (saved.getType().toString(), "Brevane");
    ASSERT_EQ (saved.getNumProperties(), 2);
    EXPECT_EQ (saved.getProperty ("Current_Selected_Preset").toString(), "Bloated");
    EXPECT_TRUE (saved.hasProperty ("Preset_Has_Been_Modified"));
    ASSERT_EQ (saved.getNumChildren(), 13);
    for (const auto& child : saved)
    {
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child.getNumProperties(), 2) << child.getProperty ("id").toString();
        EXPECT_EQ (child.getNumChildren(), 0) << child.getProperty ("id").toString();
    }
}

// A real state is well under a kilobyte; one of hundreds of kilobytes is no state of ours.
TEST (HostileHost, OversizedStateIsRefused)
{
    juce::ValueTree tree ("Brevane");
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "knob6" }, { "value", 13.0 } }), nullptr);
    for (int i = 0; i < 40000; ++i)
        tree.setProperty ("p" + juce::String (i), i, nullptr);
    const auto blob = blobOf (tree);
    ASSERT_GT (blob.getSize(), 300000u);

    ProcessorHarness h;
    h.processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_FLOAT_EQ (h.get ("knob6"), 0.0f);
    EXPECT_LT (stateOf (h.processor).getSize(), 1024u);
}
} // namespace
