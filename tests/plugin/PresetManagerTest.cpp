/*
 * Tests the preset manager reached through the processor, starting each test from an empty user
 * folder. Building a ProcessorHarness creates the preset folder and a Default.zez holding the
 * state blob, and presets are that blob byte for byte, so saving, loading and getStateInformation
 * must agree. Saving is driven through savePresetInternal; with no target file it asks an injected
 * chooser, which the tests replace to propose, cancel or redirect. Two properties on the state
 * tree, the current preset's name and a modified flag, are checked after each step.
 */
#include "ProcessorHarness.h"
#include "ProcessorPresetManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
juce::File presetFolder()
{
    return ProcessorPresetManager::getDefaultPresetFolder();
}

// The serialised state; preset files are compared against it byte for byte.
juce::MemoryBlock stateOf (BrevaneProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

juce::MemoryBlock contentOf (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return m;
}

juce::String currentPreset (BrevaneProcessor& p)
{
    return p.getValueTreeState().state.getProperty ("Current_Selected_Preset").toString();
}

bool modified (BrevaneProcessor& p)
{
    // A missing property converts to false, which reads as unmodified.
    return p.getValueTreeState().state.getProperty ("Preset_Has_Been_Modified");
}

// Every test starts from a machine that has never run the plug-in (HOME is a temporary folder).
class PresetManagerTest : public ::testing::Test
{
protected:
    // The preset folder ends in Documents/Sablecrest/Presets/Brevane, so two levels up removes the
    // whole Sablecrest tree; TearDown repeats it so nothing leaks into the next test.
    void SetUp() override { presetFolder().getParentDirectory().getParentDirectory().deleteRecursively(); }
    void TearDown() override { SetUp(); }
};

TEST_F (PresetManagerTest, FreshMachineGetsTheFolderAndADefaultPreset)
{
    // Guarantees that the harness construction on the next line is what creates the folder and
    // default preset.
    ASSERT_FALSE (presetFolder().exists());
    ProcessorHarness h;
    const auto defaultFile = presetFolder().getChildFile ("Default.zez");
    ASSERT_TRUE (defaultFile.existsAsFile());
    EXPECT_TRUE (presetFolder().getFullPathName().endsWith ("Documents/Sablecrest/Presets/Brevane"));
    // The default preset is exactly the current state, so the state right after construction must
    // be deterministic.
    EXPECT_EQ (contentOf (defaultFile), stateOf (h.processor));
    EXPECT_EQ (currentPreset (h.processor), "Default");
    EXPECT_FALSE (modified (h.processor));

    const auto tree = juce::ValueTree::readFromData (contentOf (defaultFile).getData(), static_cast<size_t> (defaultFile.getSize()));
    EXPECT_EQ (tree.getProperty ("Current_Selected_Preset").toString(), "Default");
    EXPECT_FALSE ((bool) tree.getProperty ("Preset_Has_Been_Modified"));
    EXPECT_EQ (tree.getChildWithProperty ("id", "knob2").getProperty ("value"), juce::var (1.5));
}

TEST_F (PresetManagerTest, ExistingDefaultIsNeverRewritten)
{
    presetFolder().createDirectory();
    const auto defaultFile = presetFolder().getChildFile ("Default.zez");
    // Text that is no valid preset; construction must leave it as it is, not replace it.
    ASSERT_TRUE (defaultFile.replaceWithText ("the user's own"));

    ProcessorHarness h;
    EXPECT_EQ (defaultFile.loadFileAsString(), "the user's own");
    EXPECT_EQ (currentPreset (h.processor), "Default");
    EXPECT_FALSE (modified (h.processor));
}

TEST_F (PresetManagerTest, SaveProposesTheNextFreeNewPresetName)
{
    ProcessorHarness h;
    auto& manager = h.processor.getPresetManager();
    juce::File proposed;
    // Records each proposed file and accepts it, so the save goes to the proposal.
    manager.setSaveFileChooser ([&] (const juce::File& f) { proposed = f; return f; });

    manager.savePresetInternal (nullptr, {});
    EXPECT_EQ (proposed.getFileName(), "New Preset.zez");
    manager.savePresetInternal (nullptr, {});
    // Each save creates its file, so the next proposal skips it: "(2)", then "(3)", with no space
    // before the bracket.
    EXPECT_EQ (proposed.getFileName(), "New Preset(2).zez");
    manager.savePresetInternal (nullptr, {});
    EXPECT_EQ (proposed.getFileName(), "New Preset(3).zez");
    EXPECT_EQ (proposed.getParentDirectory(), presetFolder());
    EXPECT_TRUE (proposed.existsAsFile());
    EXPECT_EQ (currentPreset (h.processor), "New Preset(3)");
}

TEST_F (PresetManagerTest, CancellingTheDialogChangesNothing)
{
    ProcessorHarness h;
    auto& manager = h.processor.getPresetManager();
    h.processor.getValueTreeState().state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    // Returning an empty File is treated as a cancel.
    manager.setSaveFileChooser ([] (const juce::File&) { return juce::File(); });

    const auto before = presetFolder().findChildFiles (juce::File::findFiles, true).size();
    manager.savePresetInternal (nullptr, {});
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, true).size(), before);
    EXPECT_EQ (currentPreset (h.processor), "Default");
    // Nothing was written, so the flag set above stays true.
    EXPECT_TRUE (modified (h.processor));
}

TEST_F (PresetManagerTest, SavingOverAPresetReplacesItExactly)
{
    ProcessorHarness h;
    auto& manager = h.processor.getPresetManager();
    const auto file = presetFolder().getChildFile ("Vocals.zez");
    // "old preset content " is 19 bytes, so the old file is 9500 bytes; the size check below
    // catches a write that leaves old bytes at the end.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old preset content ", 500)));

    h.set ("knob6", 9.0f);
    h.processor.getValueTreeState().state.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    manager.savePresetInternal (nullptr, file);

    const auto blob = stateOf (h.processor);
    EXPECT_EQ (file.getSize(), (juce::int64) blob.getSize());
    EXPECT_EQ (contentOf (file), blob);
    EXPECT_EQ (currentPreset (h.processor), "Vocals");
    EXPECT_FALSE (modified (h.processor));
    // Only Default.zez and Vocals.zez, searched recursively; any leftover temporary would raise
    // the count.
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, true, "*").size(), 2); // no temporary left
}

// A full disk, simulated with a file-size limit (which binds root too): the old preset stays.
TEST_F (PresetManagerTest, FailedWriteKeepsTheOldFile)
{
    ProcessorHarness h;
    auto& manager = h.processor.getPresetManager();
    const auto file = presetFolder().getChildFile ("Keep.zez");
    ASSERT_TRUE (file.replaceWithText ("precious"));

    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default; ignoring it
    // makes the write fail with an error instead. Both the limit and the handler are restored
    // right after the save.
    const auto previousHandler = signal (SIGXFSZ, SIG_IGN);
    rlimit tiny = previous;
    tiny.rlim_cur = 64; // smaller than any state blob
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &tiny), 0);
    manager.savePresetInternal (nullptr, file);
    setrlimit (RLIMIT_FSIZE, &previous);
    signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (file.loadFileAsString(), "precious");
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false).size(), 2);
    // Names starting with a dot: a leftover temporary would show up here.
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false, ".*").size(), 0); // no temporary left

    // A path inside a file, or a folder of the preset's name, can never be written: nothing
    // appears, nothing breaks.
    const auto blocker = presetFolder().getChildFile ("NotAFolder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    manager.savePresetInternal (nullptr, blocker.getChildFile ("Inside.zez"));
    EXPECT_EQ (blocker.loadFileAsString(), "x");

    const auto folderNamedLikeAPreset = presetFolder().getChildFile ("Folder.zez");
    folderNamedLikeAPreset.createDirectory();
    manager.savePresetInternal (nullptr, folderNamedLikeAPreset);
    EXPECT_TRUE (folderNamedLikeAPreset.isDirectory());
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

TEST_F (PresetManagerTest, LoadingPassesTheFileBytesAndKeepsTheSavedName)
{
    juce::File renamed;
    juce::MemoryBlock saved;
    {
        ProcessorHarness a;
        a.set ("knob6", 14.0f);
        a.set ("os", 2.0f);
        const auto file = presetFolder().getChildFile ("Punchy.zez");
        a.processor.getPresetManager().savePresetInternal (nullptr, file);
        saved = contentOf (file);
        renamed = presetFolder().getChildFile ("Renamed On Disk.zez");
        ASSERT_TRUE (file.moveFileTo (renamed));
    }

    ProcessorHarness b;
    EXPECT_TRUE (b.processor.getPresetManager().loadPresetFile (renamed));
    EXPECT_FLOAT_EQ (b.get ("knob6"), 14.0f);
    EXPECT_FLOAT_EQ (b.get ("os"), 2.0f);
    // The name comes from the saved state, not from the renamed file, so it is still "Punchy".
    EXPECT_EQ (currentPreset (b.processor), "Punchy");
    EXPECT_FALSE (modified (b.processor));
    EXPECT_EQ (stateOf (b.processor), saved); // preset bytes and state bytes are one thing
}

TEST_F (PresetManagerTest, UnreadablePresetFilesLoadNothing)
{
    ProcessorHarness h;
    h.set ("knob6", 5.0f);
    auto& manager = h.processor.getPresetManager();

    const auto empty = presetFolder().getChildFile ("Empty.zez");
    empty.create();
    const auto garbage = presetFolder().getChildFile ("Garbage.zez");
    garbage.replaceWithText ("this is not a preset at all");
    const auto folder = presetFolder().getChildFile ("Folder.zez");
    folder.createDirectory();

    // A missing file returns false; the empty and garbage files open, so they return true, yet
    // apply nothing.
    EXPECT_FALSE (manager.loadPresetFile (presetFolder().getChildFile ("Missing.zez")));
    EXPECT_TRUE (manager.loadPresetFile (empty)); // opened, but holds nothing
    EXPECT_TRUE (manager.loadPresetFile (garbage));
    manager.loadPresetFile (folder);
    // None of the four files changed a parameter or the selected name.
    EXPECT_FLOAT_EQ (h.get ("knob6"), 5.0f);
    EXPECT_EQ (currentPreset (h.processor), "Default");
}

TEST_F (PresetManagerTest, SavingOutsideTheFolderWritesThere)
{
    ProcessorHarness h;
    const auto outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Elsewhere/Mine.zez");
    outside.getParentDirectory().createDirectory();
    h.processor.getPresetManager().setSaveFileChooser ([&] (const juce::File&) { return outside; });
    h.processor.getPresetManager().savePresetInternal (nullptr, {});
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_FALSE (presetFolder().getChildFile ("Mine.zez").exists());
    // The fixture only deletes the Sablecrest tree, so this folder is removed here.
    outside.getParentDirectory().deleteRecursively();
}
} // namespace
