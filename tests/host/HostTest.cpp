// Loads the built VST3 and LV2 bundles through JUCE's own plug-in hosting, as a host would,
// and checks that they process audio exactly like the in-process processor (brevane-render).
#include "../TemporaryHome.h"
#include "Parameters.h"

#if BREVANE_COUNT_ALLOCATIONS
 #include "AllocationCounter.h"
#endif

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int length = 48000;

juce::File tempFolder;

// The bundles under test: the build's own, or installed ones named in the environment
// (BREVANE_TEST_VST3_BUNDLE, BREVANE_TEST_LV2_BUNDLE), as the package test does.
juce::String bundleUnderTest (const char* variable, const char* built)
{
    const auto* given = std::getenv (variable);
    return given != nullptr && *given != 0 ? juce::String (given) : juce::String (built);
}

juce::String vst3Bundle() { return bundleUnderTest ("BREVANE_TEST_VST3_BUNDLE", BREVANE_VST3_BUNDLE); }

struct Setting
{
    const char* id;
    float value;
};

juce::AudioBuffer<float> testInput()
{
    juce::AudioBuffer<float> b (2, length);
    juce::Random random (42);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        const float burst = (i % 12000) < 1200 ? 1.0f : 0.3f;
        b.setSample (0, i, burst * (0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t) + 0.1f * (random.nextFloat() - 0.5f)));
        b.setSample (1, i, burst * (0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 170.0 * t) + 0.1f * (random.nextFloat() - 0.5f)));
    }
    return b;
}

juce::NormalisableRange<float> rangeFor (const juce::String& id)
{
    for (const auto& f : Parameters::floats)
        if (id == f.id)
            return Parameters::rangeOf (f);
    if (id == Parameters::oversamplingChoice.id)
        return { 0.0f, 3.0f, 1.0f };
    return { 0.0f, 1.0f, 1.0f };
}

juce::String nameFor (const juce::String& id)
{
    for (const auto& f : Parameters::floats)
        if (id == f.id)
            return f.name;
    for (const auto& b : Parameters::bools)
        if (id == b.id)
            return b.name;
    return Parameters::oversamplingChoice.name;
}

// Hosted parameters are found by ID where the format keeps it, else by their unique name.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            if (withId->getParameterID() == id)
                return p;
        if (p->getName (100) == nameFor (id))
            return p;
    }
    return nullptr;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> b;
    if (reader != nullptr)
    {
        b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    }
    return b;
}

// The in-process processor's answer, from the offline renderer without latency compensation.
juce::AudioBuffer<float> renderInProcess (const std::vector<Setting>& settings)
{
    const auto in = tempFolder.getChildFile ("in.wav");
    const auto out = tempFolder.getChildFile ("out.wav");
    writeWav (in, testInput());
    out.deleteFile();

    juce::StringArray args { BREVANE_RENDER_PATH, in.getFullPathName(), "-o", out.getFullPathName(),
                             "--block", juce::String (blockSize), "--no-latency-compensation" };
    // The renderer takes the oversampling factor; the settings hold the switch's index.
    for (const auto& s : settings)
        args.addArray ({ "--set", juce::String (s.id) + "="
                                      + (juce::String (s.id) == "os" ? juce::String (1 << static_cast<int> (s.value)) : juce::String (s.value)) });

    juce::ChildProcess child;
    EXPECT_TRUE (child.start (args));
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000); // the exit code is only known once it has been reaped
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    return readWav (out);
}

std::unique_ptr<juce::AudioPluginInstance> createHosted (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);
    EXPECT_EQ (types.size(), 1) << identifier;
    if (types.isEmpty())
        return {};

    EXPECT_EQ (types[0]->name, "Brevane");
    EXPECT_EQ (types[0]->manufacturerName, "Sablecrest");
    EXPECT_FALSE (types[0]->isInstrument);

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], rate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// VST3 carries the parameter's own normalised scale; LV2 ports carry plain values, which JUCE's
// LV2 host maps linearly onto 0..1.
float hostValueFor (const Setting& s, bool linearScale)
{
    const auto range = rangeFor (s.id);
    return linearScale ? (s.value - range.start) / (range.end - range.start) : range.convertTo0to1 (s.value);
}

juce::AudioBuffer<float> renderHosted (juce::AudioPluginFormat& format, const juce::String& identifier,
                                       const std::vector<Setting>& settings, bool linearScale)
{
    auto plugin = createHosted (format, identifier);
    if (plugin == nullptr)
        return {};

    // Ours, plus the bypass parameter the wrappers add for hosts.
    int ours = 0;
    for (auto* p : plugin->getParameters())
        for (const auto id : { "knob2", "knob3", "knob4", "knob5", "knob6", "knob7", "knob8", "knob9", "knob10",
                               "filter power", "drive power", "comp power", "os" })
            ours += p->getName (100) == nameFor (id) ? 1 : 0;
    EXPECT_EQ (ours, 13);

    for (const auto& s : settings)
    {
        auto* p = findParameter (*plugin, s.id);
        EXPECT_NE (p, nullptr) << s.id;
        if (p == nullptr)
            continue;

        p->setValueNotifyingHost (hostValueFor (s, linearScale));
    }

    plugin->setPlayConfigDetails (2, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);

    // Silence first, as the renderer plays before a file, so that the gain stages have glided
    // up from zero when the signal starts.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> silence (2, blockSize);
    for (int played = 0; played < rate / 10; played += blockSize)
    {
        silence.clear();
        plugin->processBlock (silence, midi);
    }

    auto audio = testInput();
    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, length - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, n);
        plugin->processBlock (block, midi);
    }
    plugin->releaseResources();
    return audio;
}

void expectSameAudio (const juce::AudioBuffer<float>& hosted, const juce::AudioBuffer<float>& reference, const char* what)
{
    ASSERT_EQ (hosted.getNumChannels(), 2) << what;
    ASSERT_EQ (reference.getNumChannels(), 2) << what;
    ASSERT_EQ (hosted.getNumSamples(), reference.getNumSamples()) << what;

    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hosted.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (hosted.getSample (c, i) - reference.getSample (c, i)));
    EXPECT_LT (worst, 1.0e-6f) << what;

    // ... and it did compress: the output is not just the input.
    const auto input = testInput();
    EXPECT_GT (std::abs (hosted.getRMSLevel (0, 0, length) - input.getRMSLevel (0, 0, length)), 0.01f) << what;
}

const std::vector<std::vector<Setting>> settingCases {
    { { "knob6", 18.0f } },
    { { "knob6", 24.0f }, { "os", 2.0f }, { "comp power", 1.0f }, { "knob7", 25.0f }, { "knob5", 60.0f } },
    { { "knob6", 20.0f }, { "filter power", 1.0f }, { "knob2", 3.0f }, { "knob3", 120.0f }, { "drive power", 1.0f }, { "knob10", -3.0f } },
};

// Every parameter away from its default, set as a host sets it.
const std::vector<Setting> everyParameterMoved {
    { "knob2", 3.2f }, { "knob3", 150.0f }, { "knob4", 0.5f }, { "knob5", 55.5f }, { "knob6", 12.5f },
    { "knob7", 33.0f }, { "knob8", 12.5f }, { "knob9", -7.5f }, { "knob10", 4.2f },
    { "filter power", 1.0f }, { "drive power", 1.0f }, { "comp power", 1.0f }, { "os", 2.0f },
};

// LV2 delivers parameter changes to the plug-in, and its values back to the host, only inside
// run(): an LV2 host runs a block before it saves and after it restores.
void runOneBlock (juce::AudioPluginInstance& plugin)
{
    plugin.setPlayConfigDetails (2, 2, rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
    plugin.releaseResources();
}

// A host that saves right after a change (a project save, an undo snapshot) stores the new
// values: saved with no message loop in between, restored into a fresh instance.
void expectStateSavedAtOnceRestores (juce::AudioPluginFormat& format, const juce::String& identifier, bool linearScale,
                                     bool runsBlocksAroundState)
{
    juce::MemoryBlock blob;
    {
        auto plugin = createHosted (format, identifier);
        ASSERT_NE (plugin, nullptr);
        for (const auto& s : everyParameterMoved)
        {
            auto* p = findParameter (*plugin, s.id);
            ASSERT_NE (p, nullptr) << s.id;
            p->setValueNotifyingHost (hostValueFor (s, linearScale));
        }
        if (runsBlocksAroundState)
            runOneBlock (*plugin);
        plugin->getStateInformation (blob);
    }

    auto restored = createHosted (format, identifier);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (blob.getData(), (int) blob.getSize());
    if (runsBlocksAroundState)
        runOneBlock (*restored);
    for (const auto& s : everyParameterMoved)
    {
        auto* p = findParameter (*restored, s.id);
        ASSERT_NE (p, nullptr) << s.id;
        EXPECT_NEAR (p->getValue(), hostValueFor (s, linearScale), 1.0e-4f) << s.id;
    }
}

TEST (Hosts, Vst3StateSavedRightAfterAChangeHoldsIt)
{
    juce::VST3PluginFormat format;
    expectStateSavedAtOnceRestores (format, vst3Bundle(), false, false);
}

TEST (Hosts, Lv2StateRoundTripHoldsEveryParameter)
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    expectStateSavedAtOnceRestores (format, BREVANE_LV2_URI, true, true);
}

TEST (Hosts, Vst3BundleLoadsAndProcessesLikeTheProcessor)
{
    juce::VST3PluginFormat format;
    for (const auto& settings : settingCases)
        expectSameAudio (renderHosted (format, vst3Bundle(), settings, false), renderInProcess (settings), "VST3");
}

TEST (Hosts, Lv2BundleLoadsAndProcessesLikeTheProcessor)
{
    juce::LV2PluginFormat format;
    const auto found = format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    ASSERT_TRUE (found.contains (BREVANE_LV2_URI)) << found.joinIntoString (", ");

    for (const auto& settings : settingCases)
        expectSameAudio (renderHosted (format, BREVANE_LV2_URI, settings, true), renderInProcess (settings), "LV2");
}

#if BREVANE_COUNT_ALLOCATIONS
// Blocks run through the real wrappers allocate nothing: not the processor, not JUCE's wrapper
// code that ships in the bundle. The counter reaches the plug-in's own new and malloc, which
// preparing shows by counting the plug-in's allocations. JUCE's VST3 host, on this side, grows
// its list of channels in the first block; after it, nothing in the process may allocate.
void expectNoAllocationDuringBlocks (juce::AudioPluginFormat& format, const juce::String& identifier, bool linearScale,
                                     const char* what)
{
    constexpr int blocks = 150;
    for (const auto& settings : settingCases)
    {
        auto plugin = createHosted (format, identifier);
        ASSERT_NE (plugin, nullptr) << what;
        for (const auto& s : settings)
            if (auto* p = findParameter (*plugin, s.id))
                p->setValueNotifyingHost (hostValueFor (s, linearScale));

        plugin->setPlayConfigDetails (2, 2, rate, blockSize);
        startCountingAllocations();
        plugin->prepareToPlay (rate, blockSize);
        const auto preparing = stopCountingAllocations();
        EXPECT_GT (preparing.fromPlugIn, 0) << what << ": the counter does not reach the plug-in's allocations";

        const auto input = testInput();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto play = [&] (int first, int end)
        {
            startCountingAllocations();
            for (int i = first; i < end; ++i)
            {
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, input, c, (i * blockSize) % (length - blockSize), blockSize);
                plugin->processBlock (block, midi);
            }
            return stopCountingAllocations();
        };
        const auto firstBlock = play (0, 1);
        EXPECT_EQ (firstBlock.fromPlugIn, 0) << what << ": allocations in the plug-in during the first block";
        const auto laterBlocks = play (1, blocks);
        EXPECT_EQ (laterBlocks.fromPlugIn, 0) << what << ": allocations in the plug-in during " << blocks - 1 << " blocks";
        EXPECT_EQ (laterBlocks.all, 0) << what << ": allocations during " << blocks - 1 << " blocks";
        plugin->releaseResources();
    }
}

TEST (Hosts, Vst3BlocksAllocateNothing)
{
    juce::VST3PluginFormat format;
    expectNoAllocationDuringBlocks (format, BREVANE_VST3_BUNDLE, false, "VST3");
}

TEST (Hosts, Lv2BlocksAllocateNothing)
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    expectNoAllocationDuringBlocks (format, BREVANE_LV2_URI, true, "LV2");
}
#endif
} // namespace

int main (int argc, char** argv)
{
    // JUCE's LV2 host looks in ~/.lv2: a fresh HOME holds just our bundle.
    const TemporaryHome home ("brevane-host-home");
    if (! home.isValid())
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File homeFolder (home.getPath());
    homeFolder.getChildFile (".lv2").createDirectory();
    juce::File (bundleUnderTest ("BREVANE_TEST_LV2_BUNDLE", BREVANE_LV2_BUNDLE)).createSymbolicLink (homeFolder.getChildFile (".lv2/Brevane.lv2"), true);
    tempFolder = homeFolder.getChildFile ("work");
    tempFolder.createDirectory();

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
