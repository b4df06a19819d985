#include "ProcessorHarness.h"
#include "ProcessorPresetManager.h"
#include "StateBlob.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock stateOf (BrevaneProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

const std::vector<std::pair<const char*, float>> nonDefaults {
    { "knob2", 3.25f }, { "knob3", 150.0f }, { "knob4", 0.5f }, { "knob5", 55.5f }, { "knob6", 12.345f },
    { "knob7", 33.3333f }, { "knob8", 12.5f }, { "knob9", -7.5f }, { "knob10", 4.2f },
    { "filter power", 1.0f }, { "drive power", 1.0f }, { "comp power", 1.0f }, { "os", 3.0f },
};

TEST (State, RoundTripRestoresEveryParameterAndThePresetProperties)
{
    juce::MemoryBlock blob;
    {
        ProcessorHarness a;
        for (const auto& [id, value] : nonDefaults)
            a.set (id, value);
        a.processor.getValueTreeState().state.setProperty ("Current_Selected_Preset", "Drums Bus", nullptr);
        a.processor.getValueTreeState().state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
        blob = stateOf (a.processor);
    }

    ProcessorHarness b;
    b.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    for (const auto& [id, value] : nonDefaults)
        EXPECT_NEAR (b.get (id), value, 1.0e-4f) << id;

    const auto& state = b.processor.getValueTreeState().state;
    EXPECT_EQ (state.getType().toString(), "Brevane");
    EXPECT_EQ (state.getProperty ("Current_Selected_Preset").toString(), "Drums Bus");
    EXPECT_TRUE ((bool) state.getProperty ("Preset_Has_Been_Modified"));
}

// A host may save right after a change, before the parameter tree's timer has run.
TEST (State, SavedAtOnceAfterAChangeHoldsTheNewValues)
{
    ProcessorHarness a;
    for (const auto& [id, value] : nonDefaults)
        a.set (id, value);
    const auto blob = stateOf (a.processor);

    const auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());
    EXPECT_NEAR ((float) tree.getChildWithProperty ("id", "knob2").getProperty ("value"), 3.25f, 1.0e-6f);

    ProcessorHarness b;
    b.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    for (const auto& [id, value] : nonDefaults)
        EXPECT_NEAR (b.get (id), value, 1.0e-4f) << id;
}

TEST (State, BlobIsTheBinaryValueTreeWithOneParamChildPerParameter)
{
    ProcessorHarness h;
    const auto blob = stateOf (h.processor);
    const auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "Brevane");
    EXPECT_EQ (tree.getProperty ("Current_Selected_Preset").toString(), "Default");
    EXPECT_FALSE ((bool) tree.getProperty ("Preset_Has_Been_Modified"));
    EXPECT_EQ (tree.getNumChildren(), 13);
    for (const auto& child : tree)
        EXPECT_EQ (child.getType().toString(), "PARAM");
    EXPECT_EQ (tree.getChildWithProperty ("id", "knob8").getProperty ("value"), juce::var (100.0));

    // getStateInformation replaces the block's content rather than appending to it.
    juce::MemoryBlock reused (10000, true);
    h.processor.getStateInformation (reused);
    EXPECT_EQ (reused, blob);
}

// Damaged bytes from a host or a preset file change nothing and crash nothing.
TEST (State, UnreadableBytesChangeNothing)
{
    ProcessorHarness h;
    h.set ("knob6", 7.0f);
    const auto good = stateOf (h.processor);

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back();                                           // zero bytes
    bad.emplace_back (good.getData(), good.getSize() / 2);       // truncated
    bad.emplace_back (good.getData(), 3);                        // just the start of the type
    juce::Random random (99);
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 400 }));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        bad.push_back (noise);
    }
    // A valid type followed by absurd counts: a billion properties, a billion children.
    const unsigned char hugeProperties[] = { 'B', 0, 4, 0xff, 0xff, 0xff, 0x3f };
    bad.emplace_back (hugeProperties, sizeof (hugeProperties));
    const unsigned char hugeChildren[] = { 'B', 0, 0, 4, 0xff, 0xff, 0xff, 0x3f };
    bad.emplace_back (hugeChildren, sizeof (hugeChildren));
    // A binary property claiming 2 GB.
    const unsigned char hugeBinary[] = { 'B', 0, 1, 1, 'p', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8, 1, 2 };
    bad.emplace_back (hugeBinary, sizeof (hugeBinary));

    for (const auto& b : bad)
    {
        const auto validNoise = StateBlob::isWellFormed (b.getData(), b.getSize());
        h.processor.setStateInformation (b.getData(), (int) b.getSize());
        if (! validNoise)
            EXPECT_EQ (stateOf (h.processor), good);
        else
            h.processor.setStateInformation (good.getData(), (int) good.getSize());
    }

    EXPECT_FLOAT_EQ (h.get ("knob6"), 7.0f);
}

// Flipped, dropped and inserted bytes in a real blob: whatever is read, nothing crashes and
// a blob the reader refuses changes nothing.
TEST (State, MutatedBlobsAreHandledSafely)
{
    ProcessorHarness h;
    h.set ("knob6", 11.0f);
    const auto good = stateOf (h.processor);
    juce::Random random (7);

    for (int round = 0; round < 2000; ++round)
    {
        juce::MemoryBlock mutated (good);
        const auto edits = random.nextInt ({ 1, 6 });
        for (int e = 0; e < edits && mutated.getSize() > 1; ++e)
        {
            const auto at = (size_t) random.nextInt ((int) mutated.getSize());
            switch (random.nextInt (3))
            {
                case 0: mutated[at] = (char) random.nextInt (256); break;
                case 1: mutated.removeSection (at, 1); break;
                default: { const char byte = (char) random.nextInt (256); mutated.insert (&byte, 1, at); break; }
            }
        }

        ProcessorHarness fresh;
        const auto before = stateOf (fresh.processor);
        fresh.processor.setStateInformation (mutated.getData(), (int) mutated.getSize());
        if (! StateBlob::isWellFormed (mutated.getData(), mutated.getSize()))
        {
            ASSERT_EQ (stateOf (fresh.processor), before) << "round " << round;
        }
        for (const auto* id : { "knob2", "knob6", "knob9", "os" })
            ASSERT_TRUE (std::isfinite (fresh.get (id))) << id;
    }
}

// Empty binary values: JUCE compares two of them by handing null pointers to memcmp, which
// is undefined (the state fuzzer found it), so the reader refuses them.
TEST (State, EmptyBinaryValuesAreRefused)
{
    const std::vector<std::vector<unsigned char>> cases {
        // one property "p" holding an empty binary value, no children
        { 'B', 0, 1, 1, 'p', 0, 1, 1, 8, 0 },
        // the same property twice, both empty binary values
        { 'B', 0, 1, 2, 'p', 0, 1, 1, 8, 'p', 0, 1, 1, 8, 0 },
        // an array of two empty binary values
        { 'B', 0, 1, 1, 'p', 0, 1, 9, 7, 1, 2, 1, 1, 8, 1, 1, 8, 0 },
    };

    for (const auto& bytes : cases)
    {
        EXPECT_FALSE (StateBlob::isWellFormed (bytes.data(), bytes.size()));
        EXPECT_FALSE (StateBlob::read (bytes.data(), (int) bytes.size()).isValid());
    }

    // The same shapes with one byte of binary data are well formed.
    const std::vector<std::vector<unsigned char>> oneByte {
        { 'B', 0, 1, 2, 'p', 0, 1, 2, 8, 42, 'p', 0, 1, 2, 8, 42, 0 },
        { 'B', 0, 1, 1, 'p', 0, 1, 11, 7, 1, 2, 1, 2, 8, 42, 1, 2, 8, 42, 0 },
    };
    for (const auto& bytes : oneByte)
        EXPECT_TRUE (StateBlob::isWellFormed (bytes.data(), bytes.size()));
}

TEST (State, DeeplyNestedTreeIsRefused)
{
    juce::ValueTree root ("Brevane");
    auto node = root;
    for (int i = 0; i < 1000; ++i)
    {
        juce::ValueTree child ("N");
        node.appendChild (child, nullptr);
        node = child;
    }
    juce::MemoryOutputStream out;
    root.writeToStream (out);
    EXPECT_FALSE (StateBlob::isWellFormed (out.getData(), out.getDataSize()));
    EXPECT_FALSE (StateBlob::read (out.getData(), (int) out.getDataSize()).isValid());
}

TEST (State, ForeignRootTypeAndUnknownChildrenLoadWhatIsKnown)
{
    // A tree from another product name, or from a later version with more parameters and
    // properties: the known PARAM children set their parameters.
    juce::ValueTree tree ("SomethingNewer");
    tree.setProperty ("Current_Selected_Preset", "Future", nullptr);
    tree.setProperty ("Window_Theme", "dark", nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "knob6" }, { "value", 21.5 } }), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "knob42" }, { "value", 3.0 } }), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "os" }, { "value", 2.0 } }), nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);

    ProcessorHarness h;
    h.processor.setStateInformation (out.getData(), (int) out.getDataSize());
    EXPECT_FLOAT_EQ (h.get ("knob6"), 21.5f);
    EXPECT_FLOAT_EQ (h.get ("os"), 2.0f);
    EXPECT_FLOAT_EQ (h.get ("knob2"), 1.5f);   // missing: keeps its value
    EXPECT_EQ (h.processor.getValueTreeState().state.getProperty ("Current_Selected_Preset").toString(), "Future");
}

// NaN, infinity or a text that reads as one, in a damaged or hand-edited state: the parameter
// keeps its value and the audio stays finite.
TEST (State, NonFiniteParameterValuesKeepTheCurrentValue)
{
    const juce::var badValues[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(), juce::var ("nan"), juce::var ("inf") };
    for (const auto& bad : badValues)
    {
        ProcessorHarness h;
        h.set ("knob7", 40.0f);
        juce::ValueTree tree ("Brevane");
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", "knob7" }, { "value", bad } }), nullptr);
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", "knob6" }, { "value", 6.0 } }), nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);

        h.processor.setStateInformation (out.getData(), (int) out.getDataSize());
        EXPECT_FLOAT_EQ (h.get ("knob7"), 40.0f) << bad.toString();
        EXPECT_FLOAT_EQ (h.get ("knob6"), 6.0f);

        h.prepare (48000.0, 256);
        auto audio = makeSignal (2, 2048, [] (int, int i) { return sine (300.0, 48000.0, i, 0.5f); });
        h.processInBlocks (audio, 256);
        for (int i = 0; i < 2048; ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (0, i)));
    }
}

// Blobs written by this version, kept as they were: later versions must keep loading them.
TEST (State, StoredFixtureStillLoads)
{
    const auto fixture = juce::File (BREVANE_TEST_FIXTURES).getChildFile ("state-v1.bin");
    juce::MemoryBlock blob;
    ASSERT_TRUE (fixture.loadFileAsData (blob)) << fixture.getFullPathName();

    ProcessorHarness h;
    h.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    for (const auto& [id, value] : nonDefaults)
        EXPECT_NEAR (h.get (id), value, 1.0e-4f) << id;
    EXPECT_EQ (h.processor.getValueTreeState().state.getProperty ("Current_Selected_Preset").toString(), "Fixture");
}
} // namespace
