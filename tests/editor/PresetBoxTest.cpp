// The preset box on a real folder tree in a temporary home, its dialogs answered through seams.
#include "BrevaneProcessor.h"
#include "PresetBox.h"
#include "PresetLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

class PresetBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Unique across the test processes ctest runs side by side.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brevane-presets-" + juce::Uuid().toString());
        folder.createDirectory();
        manager = std::make_unique<ProcessorPresetManager> (processor, processor.getValueTreeState(), folder);
        folder.getChildFile ("Default.zez").deleteFile(); // the tree below is the whole folder
    }

    void TearDown() override
    {
        box.reset();
        manager.reset();
        folder.deleteRecursively();
    }

    // The example tree: Drums/k, A, b, a text file, x.ZEZ and a folder named y.zez; each preset
    // holds its own threshold.
    void makeExampleTree()
    {
        folder.getChildFile ("Drums").createDirectory();
        writePreset ("Drums/k.zez", 3.0f);
        writePreset ("b.zez", 2.0f);
        writePreset ("A.zez", 1.0f);
        writePreset ("x.ZEZ", 4.0f);
        folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
        folder.getChildFile ("y.zez").createDirectory();
        setThreshold (0.0f);
    }

    void writePreset (const char* path, float threshold)
    {
        setThreshold (threshold);
        manager->savePresetInternal (nullptr, folder.getChildFile (path));
    }

    void setThreshold (float value)
    {
        auto* p = processor.getValueTreeState().getParameter ("knob6");
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float threshold() { return processor.getValueTreeState().getRawParameterValue ("knob6")->load(); }

    // The tree learns of parameter moves on a timer; a test asks for them at once.
    void flushParameters() { processor.getValueTreeState().copyState(); }

    juce::String currentPreset() { return processor.getValueTreeState().state.getProperty ("Current_Selected_Preset").toString(); }
    bool modified() { return processor.getValueTreeState().state.getProperty ("Preset_Has_Been_Modified"); }

    PresetBox& openBox()
    {
        box = std::make_unique<PresetBox> (*manager);
        return *box;
    }

    void pick (int itemId)
    {
        box->setSelectedId (itemId, juce::sendNotificationSync);
    }

    BrevaneProcessor processor;
    juce::File folder;
    std::unique_ptr<ProcessorPresetManager> manager;
    std::unique_ptr<PresetBox> box;
};

TEST_F (PresetBoxTest, MenuMirrorsTheFolder)
{
    makeExampleTree();
    auto& b = openBox();

    // Subfolders first, then the level's presets sorted whatever their case; a folder named
    // like a preset counts as one; the text file is not listed.
    juce::StringArray topLevel;
    for (juce::PopupMenu::MenuItemIterator it (*b.getRootMenu(), false); it.next();)
        topLevel.add (it.getItem().text + (it.getItem().subMenu != nullptr ? "/" : "") + ":" + juce::String (it.getItem().itemID));
    EXPECT_EQ (topLevel.joinIntoString (" "), "Drums/:0 A:2 b:3 x:4 y:5");

    ASSERT_EQ (b.getNumItems(), 5);
    const char* expectedNames[] = { "k", "A", "b", "x", "y" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (b.getItemText (i), expectedNames[i]);
        EXPECT_EQ (b.getItemId (i), i + 1);
        EXPECT_EQ (manager->presetFiles[i].getFileNameWithoutExtension(), expectedNames[i]);
    }
    EXPECT_EQ (manager->presetFiles[0], folder.getChildFile ("Drums/k.zez"));
}

TEST_F (PresetBoxTest, OpensOnTheCurrentPresetWithoutLoadingIt)
{
    makeExampleTree();
    processor.getValueTreeState().state.setProperty ("Current_Selected_Preset", "b", nullptr);
    auto& b = openBox();
    settle();
    EXPECT_EQ (b.getText(), "b");
    EXPECT_EQ (b.getSelectedId(), 3);
    EXPECT_NEAR (threshold(), 0.0f, 1.0e-4f);
}

TEST_F (PresetBoxTest, PickingLoadsAndTheMarkerShowsAfterAnyChange)
{
    makeExampleTree();
    auto& b = openBox();

    pick (2);
    EXPECT_NEAR (threshold(), 1.0f, 1.0e-4f);
    EXPECT_EQ (currentPreset(), "A");
    EXPECT_FALSE (modified());
    EXPECT_EQ (b.getText(), "A");

    setThreshold (7.0f);
    flushParameters();
    EXPECT_TRUE (modified());
    EXPECT_EQ (b.getText(), "A*");
    EXPECT_EQ (b.getSelectedItemIndex(), -1);

    // Picking the same preset again reloads it from disk and drops the changes.
    pick (2);
    EXPECT_NEAR (threshold(), 1.0f, 1.0e-4f);
    EXPECT_FALSE (modified());
    EXPECT_EQ (b.getText(), "A");
}

TEST_F (PresetBoxTest, NextAndPreviousWrapThroughEveryPreset)
{
    makeExampleTree();
    auto& b = openBox();

    struct Step { int from; bool next; int to; float threshold; };
    const Step steps[] = {
        { 5, true, 1, 3.0f },  // from the last (y) to the first, inside the submenu (k)
        { 1, false, 5, 3.0f }, // and back; y is a folder and loads nothing
        { 2, true, 3, 2.0f },
        { 3, false, 2, 1.0f },
    };
    for (const auto& s : steps)
    {
        pick (s.from);
        s.next ? b.nextPreset() : b.previousPreset();
        settle();
        EXPECT_EQ (b.getSelectedId(), s.to) << s.from;
        EXPECT_NEAR (threshold(), s.threshold, 1.0e-4f) << s.from;
    }
}

TEST_F (PresetBoxTest, WhileTheMarkerShowsNextTakesTheFirstAndPreviousTheLast)
{
    makeExampleTree();
    auto& b = openBox();

    for (const auto [next, expectedId] : { std::pair { true, 1 }, std::pair { false, 5 } })
    {
        pick (3);
        setThreshold (9.0f);
        flushParameters();
        ASSERT_EQ (b.getText(), "b*");
        next ? b.nextPreset() : b.previousPreset();
        settle();
        EXPECT_EQ (b.getSelectedId(), expectedId);
    }
}

TEST_F (PresetBoxTest, DeleteRemovesTheFileAndKeepsTheSound)
{
    makeExampleTree();
    auto& b = openBox();

    pick (3);
    setThreshold (9.0f);
    flushParameters();
    b.deletePreset(); // the marker shows: nothing is selected, nothing is deleted
    EXPECT_TRUE (folder.getChildFile ("b.zez").existsAsFile());

    pick (5);
    b.deletePreset(); // a folder is never deleted
    EXPECT_TRUE (folder.getChildFile ("y.zez").isDirectory());

    pick (3);
    ASSERT_NEAR (threshold(), 2.0f, 1.0e-4f);
    b.deletePreset();
    settle();
    EXPECT_FALSE (folder.getChildFile ("b.zez").exists());
    EXPECT_NEAR (threshold(), 2.0f, 1.0e-4f);
    EXPECT_EQ (currentPreset(), "");
    EXPECT_FALSE (modified());
    EXPECT_EQ (b.getText(), "");
    EXPECT_EQ (b.getTextWhenNothingSelected(), "No Preset Selected");
    EXPECT_EQ (b.getNumItems(), 4);
}

TEST_F (PresetBoxTest, AnEmptyFolder)
{
    auto& b = openBox();
    EXPECT_EQ (b.getNumItems(), 0);
    EXPECT_EQ (b.getTextWhenNoChoicesAvailable(), "No Presets In Directory");
    EXPECT_EQ (b.getText(), "Default"); // the state's name, with nothing to select

    b.nextPreset();
    b.deletePreset();
    settle();
    EXPECT_EQ (b.getText(), "Default");

    b.previousPreset();
    settle();
    EXPECT_EQ (b.getText(), "");
}

TEST_F (PresetBoxTest, SaveListsTheNewPresetAndSavesPendingChanges)
{
    makeExampleTree();
    auto& b = openBox();
    pick (2);

    // Moved just before the click: the parameter tree has not written it yet.
    setThreshold (12.5f);
    juce::File proposed;
    manager->setSaveFileChooser ([&] (const juce::File& f) { proposed = f; return folder.getChildFile ("Mine.zez"); });
    b.savePreset();
    settle();

    EXPECT_EQ (proposed, folder.getChildFile ("New Preset.zez"));
    EXPECT_EQ (b.getText(), "Mine");
    EXPECT_EQ (b.getSelectedId(), 4); // k, A, b, Mine, x, y
    EXPECT_EQ (b.getNumItems(), 6);

    juce::MemoryBlock saved;
    ASSERT_TRUE (folder.getChildFile ("Mine.zez").loadFileAsData (saved));
    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (tree.getProperty ("Current_Selected_Preset").toString(), "Mine");
    EXPECT_FALSE ((bool) tree.getProperty ("Preset_Has_Been_Modified"));
    EXPECT_NEAR ((float) tree.getChildWithProperty ("id", "knob6").getProperty ("value"), 12.5f, 1.0e-4f);

    // Cancelling changes nothing.
    manager->setSaveFileChooser ([] (const juce::File&) { return juce::File(); });
    b.savePreset();
    settle();
    EXPECT_EQ (b.getText(), "Mine");
    EXPECT_EQ (b.getNumItems(), 6);
}

TEST_F (PresetBoxTest, AGoneFileAsksForAnother)
{
    makeExampleTree();
    auto& b = openBox();
    folder.getChildFile ("A.zez").deleteFile();

    juce::File askedIn;
    b.setOpenFileChooser ([&] (const juce::File& start) { askedIn = start; return juce::File(); });
    pick (2);
    EXPECT_EQ (askedIn, folder);
    EXPECT_NEAR (threshold(), 0.0f, 1.0e-4f); // cancelled: nothing loads

    b.setOpenFileChooser ([&] (const juce::File&) { return folder.getChildFile ("x.ZEZ"); });
    pick (3);
    pick (2);
    EXPECT_NEAR (threshold(), 4.0f, 1.0e-4f);
}

// A host restoring a project while the window is open: the box shows the restored preset and
// marker, follows the new tree, and loads nothing from disk.
TEST_F (PresetBoxTest, FollowsAStateTheHostRestores)
{
    makeExampleTree();
    auto& b = openBox();
    pick (2);

    struct Case { const char* name; bool isModified; const char* shown; };
    const Case cases[] = { { "b", true, "b*" }, { "k", false, "k" }, { "Gone", false, "Gone" } };
    for (const auto& c : cases)
    {
        BrevaneProcessor other;
        auto* p = other.getValueTreeState().getParameter ("knob6");
        p->setValueNotifyingHost (p->convertTo0to1 (21.0f));
        other.getValueTreeState().state.setProperty ("Current_Selected_Preset", c.name, nullptr);
        other.getValueTreeState().state.setProperty ("Preset_Has_Been_Modified", c.isModified, nullptr);
        juce::MemoryBlock project;
        other.getStateInformation (project);

        processor.setStateInformation (project.getData(), (int) project.getSize());
        settle();
        EXPECT_EQ (b.getText(), c.shown) << c.name;
        EXPECT_NEAR (threshold(), 21.0f, 1.0e-4f) << c.name;
    }

    // The box writes to the restored tree: a change marks it modified.
    setThreshold (3.0f);
    flushParameters();
    EXPECT_TRUE (modified());
    EXPECT_EQ (b.getText(), "Gone*");
}

// Hosts may save or restore from a thread of their own; the box catches up on the message thread.
TEST_F (PresetBoxTest, ChangesFromAnotherThreadReachTheBoxOnTheMessageThread)
{
    makeExampleTree();
    auto& b = openBox();
    pick (2);

    setThreshold (5.0f);
    juce::MemoryBlock saved;
    std::thread host ([&] { processor.getStateInformation (saved); });
    host.join();
    settle();
    EXPECT_TRUE (modified());
    EXPECT_EQ (b.getText(), "A*");

    BrevaneProcessor other;
    other.getValueTreeState().state.setProperty ("Current_Selected_Preset", "x", nullptr);
    juce::MemoryBlock project;
    other.getStateInformation (project);
    std::thread restore ([&] { processor.setStateInformation (project.getData(), (int) project.getSize()); });
    restore.join();
    settle();
    EXPECT_EQ (b.getText(), "x");
}

TEST_F (PresetBoxTest, AFolderLinkedIntoItselfIsListedOnce)
{
    makeExampleTree();
    folder.getChildFile ("Drums").createSymbolicLink (folder.getChildFile ("Drums/Again"), true);
    auto& b = openBox();
    EXPECT_EQ (b.getNumItems(), 5);
}
} // namespace

namespace
{
TEST (PresetLookAndFeel, ATransparentBoxOverADarkGreyMenu)
{
    PresetLookAndFeel look;
    EXPECT_EQ (look.findColour (juce::ComboBox::outlineColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff3e4042u);
    EXPECT_EQ (look.cornerSize, 0.0f);

    juce::Image menu (juce::Image::ARGB, 40, 60, true);
    {
        juce::Graphics g (menu);
        look.drawPopupMenuBackground (g, 40, 60);
        look.drawPopupMenuItem (g, { 0, 0, 40, 20 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 20, 40, 20 }, false, true, true, false, false, "A", {}, nullptr, nullptr);
    }
    // Square corners; the separator a faint line of the text colour across the middle of its row.
    EXPECT_EQ (menu.getPixelAt (0, 59).getARGB(), 0xff3e4042u);
    const auto separator = menu.getPixelAt (20, 10); // round (20 × 0.5 − 0.5) rows down
    const auto expectedSeparator = juce::Colour (0xff3e4042).overlaidWith (look.findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
    for (const auto [drawn, wanted] : { std::pair { separator.getRed(), expectedSeparator.getRed() },
                                        std::pair { separator.getGreen(), expectedSeparator.getGreen() },
                                        std::pair { separator.getBlue(), expectedSeparator.getBlue() } })
        EXPECT_NEAR (drawn, wanted, 1); // blending rounds either way
    EXPECT_EQ (menu.getPixelAt (20, 9).getARGB(), 0xff3e4042u);
    EXPECT_EQ (menu.getPixelAt (20, 11).getARGB(), 0xff3e4042u);
    // A highlighted item fills its row but the outermost pixel.
    EXPECT_EQ (menu.getPixelAt (1, 21).getARGB(), look.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB());
    EXPECT_EQ (menu.getPixelAt (0, 21).getARGB(), 0xff3e4042u);
}
} // namespace
