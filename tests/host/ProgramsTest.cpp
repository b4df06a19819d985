// The plug-in's programs as hosts see them through the built VST3 and LV2 bundles in JUCE's own
// hosting: "Default" and the factory presets, each named, each loading exactly the values of
// the README's table, none touching the user's preset folder, and none overriding a state the
// host restores afterwards.
#include "../FactoryPresetTable.h"
#include "BundlesUnderTest.h"
#include "ParameterDefaults.h"
#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

const auto table = readFactoryPresetTable (juce::File (BREVANE_README));

std::unique_ptr<juce::AudioPluginInstance> createPlugin (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);
    if (types.size() != 1)
        return {};
    juce::String error;
    return format.createInstanceFromDescription (*types[0], rate, blockSize, error);
}

// The plug-in's own state blob inside what the host saves: base64 in the VST3 host's XML, a
// string property in the LV2 host's Turtle.
juce::ValueTree pluginState (juce::AudioPluginInstance& plugin, bool lv2)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);

    juce::String encoded;
    if (lv2)
    {
        const auto text = saved.toString();
        encoded = text.fromFirstOccurrenceOf ("StateString>", false, false)
                      .fromFirstOccurrenceOf ("\"", false, false)
                      .upToFirstOccurrenceOf ("\"", false, false);
    }
    else if (const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()))
    {
        if (const auto* component = xml->getChildByName ("IComponent"))
            encoded = component->getAllSubText();
    }

    juce::MemoryBlock blob;
    if (encoded.isEmpty() || ! blob.fromBase64Encoding (encoded))
        return {};
    return juce::ValueTree::readFromData (blob.getData(), blob.getSize());
}

double valueIn (const juce::ValueTree& state, const juce::String& id)
{
    return state.getChildWithProperty ("id", id).getProperty ("value", -1000.0);
}

// Values as parameters hold them: single precision, on the parameter's interval.
void expectValues (const juce::ValueTree& state, const std::map<juce::String, double>& wanted, const juce::String& what)
{
    ASSERT_TRUE (state.isValid()) << what << ": no state";
    for (const auto& [id, value] : wanted)
        EXPECT_NEAR (valueIn (state, id), value, 1.0e-5 * juce::jmax (1.0, std::abs (value))) << what << " " << id;
}

// Every file under the user's preset folder with its size and time: what a load must not change.
juce::StringArray userFolderSnapshot()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Sablecrest/Presets/Brevane");
    juce::StringArray entries;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        entries.add (f.getFullPathName() + " " + juce::String (f.getSize()) + " " + juce::String (f.getLastModificationTime().toMilliseconds()));
    entries.sort (false);
    return entries;
}

// An LV2 host hands values over in run(), a VST3 host its pending parameter changes in
// process(): one block, as a playing host runs.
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

int programNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;
    return -1;
}

void expectEveryProgramLoadsItsValues (juce::AudioPluginFormat& format, const juce::String& identifier, bool lv2)
{
    ASSERT_GE (table.size(), 12u) << "the README's factory preset table";
    auto plugin = createPlugin (format, identifier);
    ASSERT_NE (plugin, nullptr);
    const auto folderBefore = userFolderSnapshot();

    ASSERT_EQ (plugin->getNumPrograms(), 1 + static_cast<int> (table.size()));
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_TRUE (plugin->getProgramName (i).isNotEmpty()) << "program " << i;

    // VST3 keeps the plug-in's order; an LV2 host lists presets in its own order.
    if (! lv2)
    {
        EXPECT_EQ (plugin->getProgramName (0), "Default");
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ (plugin->getProgramName (1 + static_cast<int> (i)), table[i].name);
    }

    for (const auto& row : table)
    {
        const auto program = programNamed (*plugin, row.name);
        ASSERT_GE (program, 0) << row.name;
        plugin->setCurrentProgram (program);
        EXPECT_EQ (plugin->getCurrentProgram(), program) << row.name;

        const auto state = pluginState (*plugin, lv2);
        expectValues (state, row.values, row.name);
        EXPECT_EQ (state.getProperty ("Current_Selected_Preset").toString(), row.name);
        EXPECT_FALSE (static_cast<bool> (state.getProperty ("Preset_Has_Been_Modified", true))) << row.name;
    }

    // "Default" after a preset: every parameter back at its default.
    const auto defaultProgram = programNamed (*plugin, "Default");
    ASSERT_GE (defaultProgram, 0);
    plugin->setCurrentProgram (defaultProgram);
    const auto state = pluginState (*plugin, lv2);
    expectValues (state, parameterDefaults<double>(), "Default");
    EXPECT_EQ (state.getProperty ("Current_Selected_Preset").toString(), "Default");

    EXPECT_EQ (userFolderSnapshot(), folderBefore);
}

// A host restores a project's state after the instance has some program selected: the state
// wins, and the program does not come back.
void expectRestoredStateWinsOverTheProgram (juce::AudioPluginFormat& format, const juce::String& identifier, bool lv2)
{
    ASSERT_GE (table.size(), 2u);
    const auto& saved = table.front();
    const auto& selected = table.back();

    juce::MemoryBlock project;
    {
        auto plugin = createPlugin (format, identifier);
        ASSERT_NE (plugin, nullptr);
        plugin->setCurrentProgram (programNamed (*plugin, saved.name));
        plugin->getStateInformation (project);
    }

    auto plugin = createPlugin (format, identifier);
    ASSERT_NE (plugin, nullptr);
    plugin->setCurrentProgram (programNamed (*plugin, selected.name));
    expectValues (pluginState (*plugin, lv2), selected.values, selected.name);

    // A host plays between the two: the values the program change sent reach the processor.
    runOneBlock (*plugin);
    plugin->setStateInformation (project.getData(), (int) project.getSize());
    runOneBlock (*plugin);

    const auto state = pluginState (*plugin, lv2);
    expectValues (state, saved.values, "restored over " + selected.name);
    EXPECT_EQ (state.getProperty ("Current_Selected_Preset").toString(), saved.name);
}

TEST (Programs, ReadmeTableListsTheFactoryPresets)
{
    ASSERT_GE (table.size(), 12u);
    ASSERT_LE (table.size(), 20u);
    for (const auto& row : table)
        EXPECT_EQ (row.values.size(), 13u) << row.name << ": every parameter has a column";
}

TEST (Programs, Vst3ProgramsAreDefaultAndTheFactoryPresets)
{
    juce::VST3PluginFormat format;
    expectEveryProgramLoadsItsValues (format, vst3Bundle(), false);
}

TEST (Programs, Lv2PresetsAreDefaultAndTheFactoryPresets)
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    expectEveryProgramLoadsItsValues (format, BREVANE_LV2_URI, true);
}

TEST (Programs, Vst3RestoredStateWinsOverTheCurrentProgram)
{
    juce::VST3PluginFormat format;
    expectRestoredStateWinsOverTheProgram (format, vst3Bundle(), false);
}

TEST (Programs, Lv2RestoredStateWinsOverTheCurrentPreset)
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
    expectRestoredStateWinsOverTheProgram (format, BREVANE_LV2_URI, true);
}
} // namespace
