// Loads the built VST3 and LV2 bundles through JUCE's own plug-in hosting, as a host would,
// and checks that they process audio exactly like the in-process processor (brevane-render).
#include "../TemporaryHome.h"
#include "BundlesUnderTest.h"
#include "ParameterDefaults.h"
#include "Parameters.h"

#if BREVANE_COUNT_ALLOCATIONS
 #include "../AllocationCounter.h"
#endif

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int length = 48000;

juce::File tempFolder;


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

// JUCE's LV2 host creates the plug-in anew in prepareToPlay, from a state holding the ports'
// last processed values: parameters are set after it, as a host's automation is.
void prepare (juce::AudioPluginInstance& plugin)
{
    plugin.setPlayConfigDetails (2, 2, rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);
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

    prepare (*plugin);
    for (const auto& s : settings)
    {
        auto* p = findParameter (*plugin, s.id);
        EXPECT_NE (p, nullptr) << s.id;
        if (p == nullptr)
            continue;

        p->setValueNotifyingHost (hostValueFor (s, linearScale));
    }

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
void processOneBlock (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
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
        if (runsBlocksAroundState)
            prepare (*plugin);
        for (const auto& s : everyParameterMoved)
        {
            auto* p = findParameter (*plugin, s.id);
            ASSERT_NE (p, nullptr) << s.id;
            p->setValueNotifyingHost (hostValueFor (s, linearScale));
        }
        if (runsBlocksAroundState)
            processOneBlock (*plugin);
        plugin->getStateInformation (blob);
    }

    auto restored = createHosted (format, identifier);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (blob.getData(), (int) blob.getSize());
    if (runsBlocksAroundState)
    {
        prepare (*restored);
        processOneBlock (*restored);
    }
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

// The LV2 state JUCE's host saves (Turtle text) holds the port values and, as a string literal,
// the plug-in's own state chunk: the values the processor really has, whatever the ports say.
juce::Range<int> stateChunkIn (const juce::String& lv2State)
{
    const auto key = lv2State.indexOf (BREVANE_LV2_URI ":StateString");
    const auto start = lv2State.indexOfChar (key, '"') + 1;
    const auto end = lv2State.indexOfChar (start, '"');
    return key >= 0 && start > 0 && end > start ? juce::Range<int> (start, end) : juce::Range<int>();
}

juce::String savedLv2State (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state.toString();
}

void restoreLv2State (juce::AudioPluginInstance& plugin, const juce::String& lv2State)
{
    plugin.setStateInformation (lv2State.toRawUTF8(), (int) lv2State.getNumBytesAsUTF8());
}

// One state's port values with another's chunk: ports that disagree with the plug-in's state.
juce::String withChunkOf (const juce::String& portsFrom, const juce::String& chunkFrom)
{
    const auto ports = stateChunkIn (portsFrom);
    return portsFrom.replaceSection (ports.getStart(), ports.getLength(), chunkFrom.substring (stateChunkIn (chunkFrom).getStart(), stateChunkIn (chunkFrom).getEnd()));
}

// Parameter ID -> plain value, as the processor holds them.
std::map<juce::String, float> processorValues (juce::AudioPluginInstance& plugin)
{
    const auto lv2State = savedLv2State (plugin);
    const auto chunk = stateChunkIn (lv2State);
    EXPECT_FALSE (chunk.isEmpty()) << lv2State;
    juce::MemoryBlock blob;
    EXPECT_TRUE (blob.fromBase64Encoding (lv2State.substring (chunk.getStart(), chunk.getEnd())));
    std::map<juce::String, float> values;
    for (const auto& child : juce::ValueTree::readFromData (blob.getData(), blob.getSize()))
        if (child.hasProperty ("id"))
            values[child["id"].toString()] = (float) child["value"];
    return values;
}

std::map<juce::String, float> hostValues (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, float> values;
    // JUCE's LV2 host maps a port's range linearly onto 0..1.
    for (const auto& entry : parameterDefaults<float>())
    {
        const auto range = rangeFor (entry.first);
        values[entry.first] = range.start + findParameter (plugin, entry.first)->getValue() * (range.end - range.start);
    }
    return values;
}

std::map<juce::String, float> movedValues (std::map<juce::String, float> values = parameterDefaults<float>(), const std::vector<Setting>& settings = everyParameterMoved)
{
    for (const auto& s : settings)
        values[s.id] = s.value;
    return values;
}

void expectValues (const std::map<juce::String, float>& actual, const std::map<juce::String, float>& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (actual.at (id), value, 1.0e-3f * juce::jmax (1.0f, std::abs (value))) << what << ": " << id;
}

std::unique_ptr<juce::AudioPluginInstance> createHostedLv2()
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    return createHosted (format, BREVANE_LV2_URI);
}

// LV2 parameters are control ports, which JUCE's host drives: a port the host moves reaches the
// processor, and only the one that moved.
TEST (Hosts, Lv2PortMovedByTheHostReachesTheProcessor)
{
    auto plugin = createHostedLv2();
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);
    processOneBlock (*plugin);
    expectValues (processorValues (*plugin), parameterDefaults<float>(), "before");

    for (const auto& s : std::vector<Setting> { { "knob6", 18.0f }, { "os", 3.0f }, { "comp power", 1.0f } })
    {
        findParameter (*plugin, s.id)->setValueNotifyingHost (hostValueFor (s, true));
        processOneBlock (*plugin);
    }
    expectValues (processorValues (*plugin), movedValues (parameterDefaults<float>(), { { "knob6", 18.0f }, { "os", 3.0f }, { "comp power", 1.0f } }), "after");
}

// Saved LV2 states of an instance at its defaults and with every parameter moved.
std::pair<juce::String, juce::String> defaultAndMovedStates()
{
    auto plugin = createHostedLv2();
    EXPECT_NE (plugin, nullptr);
    if (plugin == nullptr)
        return {};
    prepare (*plugin);
    processOneBlock (*plugin);
    const auto defaults = savedLv2State (*plugin);
    for (const auto& s : everyParameterMoved)
        findParameter (*plugin, s.id)->setValueNotifyingHost (hostValueFor (s, true));
    processOneBlock (*plugin);
    return { defaults, savedLv2State (*plugin) };
}

// A state whose port values disagree with its chunk, as in a project saved before the parameters
// were ports: the chunk wins, the ports that did not move never override it, and a port the
// host moves afterwards is applied alone.
TEST (Hosts, Lv2RestoredStateWinsOverPortsThatDidNotMove)
{
    const auto [defaults, moved] = defaultAndMovedStates();

    auto restored = createHostedLv2();
    ASSERT_NE (restored, nullptr);
    prepare (*restored);
    restoreLv2State (*restored, withChunkOf (defaults, moved));
    processOneBlock (*restored);
    processOneBlock (*restored);
    expectValues (processorValues (*restored), movedValues(), "restored");

    const Setting wetDry { "knob7", 80.0f };
    findParameter (*restored, wetDry.id)->setValueNotifyingHost (hostValueFor (wetDry, true));
    processOneBlock (*restored);
    expectValues (processorValues (*restored), movedValues (movedValues(), { wetDry }), "one port moved");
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
                                     bool setAfterPrepare, const char* what)
{
    constexpr int blocks = 150;
    for (const auto& settings : settingCases)
    {
        auto plugin = createHosted (format, identifier);
        ASSERT_NE (plugin, nullptr) << what;
        const auto setParameters = [&]
        {
            for (const auto& s : settings)
                if (auto* p = findParameter (*plugin, s.id))
                    p->setValueNotifyingHost (hostValueFor (s, linearScale));
        };

        // JUCE's LV2 host keeps only what the ports held through prepareToPlay (see prepare()):
        // there the plug-in applies the parameters in the first block.
        if (! setAfterPrepare)
            setParameters();
        plugin->setPlayConfigDetails (2, 2, rate, blockSize);
        startCountingAllocations();
        plugin->prepareToPlay (rate, blockSize);
        const auto preparing = stopCountingAllocations();
        EXPECT_GT (preparing.fromPlugIn, 0) << what << ": the counter does not reach the plug-in's allocations";
        if (setAfterPrepare)
            setParameters();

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
    expectNoAllocationDuringBlocks (format, vst3Bundle(), false, false, "VST3");
}

TEST (Hosts, Lv2BlocksAllocateNothing)
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    expectNoAllocationDuringBlocks (format, BREVANE_LV2_URI, true, true, "LV2");
}
#endif

// The plug-in's window reports the plug-in's values to JUCE's host through the LV2 UI's write
// function, when it opens and whenever they change other than through the ports (here restored
// states whose ports disagree); the host applies what the UI writes while it processes.
TEST (HostsWithDisplay, Lv2HostFollowsThePluginWhileItsWindowIsOpen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display: the lv2_window_reports_values test runs it in Xvfb";

    const auto [defaults, moved] = defaultAndMovedStates();

    auto plugin = createHostedLv2();
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);
    // The window's timers run, then the host takes what the UI wrote in one block and writes it
    // into the ports in the next.
    const auto settle = [&]
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        processOneBlock (*plugin);
        processOneBlock (*plugin);
    };

    restoreLv2State (*plugin, withChunkOf (defaults, moved));
    processOneBlock (*plugin);
    expectValues (hostValues (*plugin), parameterDefaults<float>(), "ports before the window opens");

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    settle();
    expectValues (hostValues (*plugin), movedValues(), "window opened");

    // The ports as the host holds them now, with the chunk at the defaults.
    restoreLv2State (*plugin, withChunkOf (savedLv2State (*plugin), defaults));
    settle();
    expectValues (hostValues (*plugin), parameterDefaults<float>(), "state restored while open");
    expectValues (processorValues (*plugin), parameterDefaults<float>(), "processor");
}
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
    juce::File (lv2Bundle()).createSymbolicLink (homeFolder.getChildFile (".lv2/Brevane.lv2"), true);
    tempFolder = homeFolder.getChildFile ("work");
    tempFolder.createDirectory();

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
