// The preset box on a real folder tree in a temporary home, its dialogs answered through seams.
#include "PresetBoxFixture.h"
#include "PresetLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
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

    for (const auto& [next, expectedId] : { std::pair { true, 1 }, std::pair { false, 5 } })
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

// The order users read: by name whatever the case. Compared case by case (as bytes), these
// would come out Banana, Date, apple, cherry.
TEST_F (PresetBoxTest, PresetsAreOrderedIgnoringCase)
{
    for (const auto* name : { "cherry", "Date", "apple", "Banana" })
        writePreset (juce::String (name) + ".zez", 1.0f);
    auto& b = openBox();

    const char* expected[] = { "apple", "Banana", "cherry", "Date" };
    ASSERT_EQ (b.getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (b.getItemText (i), expected[i]) << i;
        EXPECT_EQ (b.getItemId (i), i + 1) << i;
        EXPECT_EQ (manager->presetFiles[i].getFileNameWithoutExtension(), expected[i]) << i;
    }
}

// Whatever is typed in the save dialog either becomes a listed preset or is refused with a
// message, the old name and marker kept.
TEST_F (PresetBoxTest, ASavedNameGetsTheExtensionAndAnUnusableNameIsRefused)
{
    makeExampleTree();
    auto& b = openBox();

    struct Case { juce::String typed; const char* savedAs; }; // savedAs null: refused
    const Case cases[] = {
        { "Warm Vocal", "Warm Vocal.zez" },
        { "Warm.Vocal", "Warm.Vocal.zez" }, // a dot in the name is not the extension
        { "Loud.ZEZ", "Loud.ZEZ" },
        { ".zez", nullptr },                // no name at all
        { "   ", nullptr },
        { "Tab\there", nullptr },
        { juce::String::repeatedString ("n", 252), nullptr }, // 256 bytes with the extension
    };
    for (const auto& c : cases)
    {
        loadAAndChangeIt();
        if (HasFatalFailure())
            return;
        const auto filesBefore = folder.findChildFiles (juce::File::findFiles, true).size();

        manager->setSaveFileChooser ([&] (const juce::File&) { return folder.getChildFile (c.typed); });
        b.savePreset();
        settle();

        if (c.savedAs != nullptr)
        {
            const auto saved = folder.getChildFile (c.savedAs);
            EXPECT_TRUE (saved.existsAsFile()) << c.typed;
            EXPECT_EQ (saved.getFileName(), c.savedAs) << c.typed; // the case as typed
            EXPECT_EQ (b.getText(), saved.getFileNameWithoutExtension()) << c.typed;
            EXPECT_EQ (manager->presetFiles.indexOf (saved), b.getSelectedItemIndex()) << c.typed;
            EXPECT_TRUE (messages.isEmpty()) << c.typed;
        }
        else
        {
            EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true).size(), filesBefore) << c.typed;
            EXPECT_EQ (b.getText(), "A*") << c.typed;
            EXPECT_EQ (currentPreset(), "A") << c.typed;
            ASSERT_EQ (messages.size(), 1) << c.typed;
            EXPECT_TRUE (messages[0].contains ("name")) << messages[0];
        }
    }
}

// JUCE moves into ~/.local/share/Trash/files on Linux, which a fresh home does not have yet.
TEST_F (PresetBoxTest, DeleteMovesThePresetToTheTrash)
{
    const juce::File trash ("~/.local/share/Trash/files");
    trash.getParentDirectory().getParentDirectory().deleteRecursively();
    makeExampleTree();
    auto& b = openBox();
    juce::MemoryBlock content;
    ASSERT_TRUE (folder.getChildFile ("b.zez").loadFileAsData (content));

    pick (3);
    b.deletePreset();
    settle();

    EXPECT_FALSE (folder.getChildFile ("b.zez").exists());
    juce::MemoryBlock inTrash;
    EXPECT_TRUE (trash.getChildFile ("b.zez").loadFileAsData (inTrash));
    EXPECT_EQ (inTrash, content);
    EXPECT_TRUE (messages.isEmpty());
    EXPECT_EQ (b.getNumItems(), 4);
}

// A dialog runs a modal loop, in which a host may close the window: the box is gone when the
// dialog returns. The confirmed save still happens; nothing touches the box.
TEST_F (PresetBoxTest, ADialogThatOutlivesTheBoxLeavesItAlone)
{
    makeExampleTree();
    openBox();
    pick (2);

    manager->setSaveFileChooser ([this] (const juce::File&) { box.reset(); return folder.getChildFile ("Late.zez"); });
    openBox().savePreset();
    EXPECT_EQ (box, nullptr);
    EXPECT_TRUE (folder.getChildFile ("Late.zez").existsAsFile());
    EXPECT_EQ (currentPreset(), "Late");
    settle();

    openBox().setOpenFileChooser ([this] (const juce::File&) { box.reset(); return folder.getChildFile ("b.zez"); });
    folder.getChildFile ("A.zez").deleteFile();
    pick (2); // A has gone: the box asks for another file
    EXPECT_EQ (box, nullptr);
    settle();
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
    for (const auto& [drawn, wanted] : { std::pair { separator.getRed(), expectedSeparator.getRed() },
                                        std::pair { separator.getGreen(), expectedSeparator.getGreen() },
                                        std::pair { separator.getBlue(), expectedSeparator.getBlue() } })
        EXPECT_NEAR (drawn, wanted, 1); // blending rounds either way
    EXPECT_EQ (menu.getPixelAt (20, 9).getARGB(), 0xff3e4042u);
    EXPECT_EQ (menu.getPixelAt (20, 11).getARGB(), 0xff3e4042u);
    // A highlighted item fills its row but the outermost pixel.
    EXPECT_EQ (menu.getPixelAt (1, 21).getARGB(), look.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB());
    EXPECT_EQ (menu.getPixelAt (0, 21).getARGB(), 0xff3e4042u);
}

// The built-in presets, last in the menu in a "Factory" submenu: each loads exactly its values
// and its name, never touching the user's folder; they cannot be deleted, and saving asks for
// a new name in the user's folder.
TEST_F (PresetBoxTest, FactoryPresetsLoadTheirValuesAndStayReadOnly)
{
    const auto factory = FactoryPresets::builtIn();
    ASSERT_GE (factory.size(), 12);
    makeManager (factory);
    makeExampleTree();
    const auto folderBefore = folder.findChildFiles (juce::File::findFilesAndDirectories, true);
    const auto userCount = 5; // k, A, b, x, y

    auto& b = openBox();
    ASSERT_EQ (b.getNumItems(), userCount + factory.size());
    juce::PopupMenu::MenuItemIterator it (*b.getRootMenu(), false);
    juce::String lastTopLevel;
    while (it.next())
        lastTopLevel = it.getItem().text;
    EXPECT_EQ (lastTopLevel, "Factory");

    const auto value = [this] (const char* id) { return processor.getValueTreeState().getRawParameterValue (id)->load(); };
    for (int i = 0; i < factory.size(); ++i)
    {
        const auto& s = factory[i];
        const auto id = userCount + 1 + i;
        EXPECT_EQ (b.getItemText (id - 1), s.name);
        setThreshold (29.0f); // something to undo
        pick (id);

        const std::pair<const char*, float> expected[] = {
            { "knob2", s.sideChainGain }, { "knob3", s.sideChainFreqHz }, { "knob4", s.sideChainQ }, { "knob5", s.lowCutHz },
            { "knob6", s.threshold }, { "knob7", s.dryPercent }, { "knob8", 100.0f }, { "knob9", s.inputGainDb },
            { "knob10", s.outputGainDb }, { "filter power", s.sideChainOn ? 1.0f : 0.0f }, { "drive power", s.autoGainOn ? 1.0f : 0.0f },
            { "comp power", s.limiterOn ? 1.0f : 0.0f }, { "os", static_cast<float> (s.oversamplingIndex) },
        };
        for (const auto& [parameter, wanted] : expected)
            EXPECT_NEAR (value (parameter), wanted, 1.0e-4f) << s.name << " " << parameter;
        EXPECT_EQ (currentPreset(), s.name);
        EXPECT_FALSE (modified()) << s.name;
        EXPECT_EQ (b.getText(), s.name);
    }

    pick (userCount + 1);
    setThreshold (3.0f);
    flushParameters();
    EXPECT_EQ (b.getText(), juce::String (factory[0].name) + "*");

    // Delete does nothing on a factory preset; nothing was ever written to the folder.
    pick (userCount + 1);
    b.deletePreset();
    settle();
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true), folderBefore);
    EXPECT_EQ (currentPreset(), factory[0].name);

    // Reopened, the box shows the factory preset; previous and next cross into and out of the
    // factory submenu in menu order.
    openBox();
    settle();
    EXPECT_EQ (box->getSelectedId(), userCount + 1);
    box->previousPreset();
    settle();
    EXPECT_EQ (box->getSelectedId(), userCount); // y: a folder named like a preset, which loads nothing
    pick (userCount + factory.size());
    box->nextPreset();
    settle();
    EXPECT_EQ (box->getSelectedId(), 1);

    // Saving from a factory preset asks for a new name in the user's folder.
    pick (userCount + 2);
    messages.clear();
    juce::File proposed;
    manager->setSaveFileChooser ([&] (const juce::File& f) { proposed = f; return juce::File(); });
    box->savePreset();
    EXPECT_EQ (proposed, folder.getChildFile ("New Preset.zez"));
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
}
} // namespace

namespace
{
// An open menu is a window drawn with the box's look-and-feel, which the editor destroys with
// the window: the menu must let go of it first. The menu opens inside a component here rather
// than as a window of its own; placing it still needs a display, which ctest gives the editor
// tests (Xvfb).
TEST (PresetPopup, AnOpenMenuLetsGoOfTheLookAndFeelWithTheBox)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";

    struct MenusInside : public PresetLookAndFeel
    {
        juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override { return &area; }
        juce::Component area;
    };
    MenusInside look;
    look.area.setBounds (0, 0, 400, 400);
    const auto menusDrawnWith = [&look]
    {
        int count = 0;
        for (auto* child : look.area.getChildren())
            if (&child->getLookAndFeel() == &look)
                ++count;
        return count;
    };

    BrevaneProcessor processor;
    for (const bool boxDestroyed : { false, true })
    {
        auto box = std::make_unique<PresetBox> (processor.getPresetManager(), [] (const juce::String&) {});
        box->setBounds (10, 10, 175, 25);
        box->setLookAndFeel (&look);
        box->showPopup();
        ASSERT_EQ (menusDrawnWith(), 1) << boxDestroyed;

        if (boxDestroyed)
            box.reset();
        else
            box->setLookAndFeel (nullptr);
        EXPECT_EQ (menusDrawnWith(), 0) << boxDestroyed;

        box.reset();
        settle();
    }
}
} // namespace
