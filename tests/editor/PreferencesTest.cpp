/*
 * Checks how the editor's window size is kept between sessions: the PropertiesFile options, the
 * ratio taken from a width and the size reopened from it, a stored ratio reaching the next
 * EditorPreferences, and unusable stored values falling back to 1.0. The fixture points storage at
 * a temporary folder before each test and clears that override afterwards.
 */
#include "EditorPreferences.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
// The settings land in a temporary folder: nothing is read from or left in /var or ~.
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name, so the directory is created from it on the
        // next line.
        folder = juce::File::createTempFile ("brevane-settings");
        folder.createDirectory();
        EditorPreferences::setFolderOverride (folder);
    }

    void TearDown() override
    {
        // The override is cleared before the folder goes, so a later test never writes into a
        // deleted folder.
        EditorPreferences::setFolderOverride ({});
        folder.deleteRecursively();
    }

    juce::File folder;
};

TEST (Preferences, OptionsOfTheSettingsFile)
{
    const auto o = EditorPreferences::makeOptions();
    EXPECT_EQ (o.applicationName, "Brevane");
    EXPECT_EQ (o.filenameSuffix, "settings");
    EXPECT_EQ (o.folderName, "");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_TRUE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.doNotSave);
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.processLock, nullptr);
#if JUCE_LINUX
    // With commonToAllUsers set and an empty folderName, Linux puts the file in a dot-folder under
    // /var; the per-user variant goes under home instead.
    EXPECT_EQ (o.getDefaultFile().getFullPathName(), "/var/.Brevane/Brevane.settings");
    auto user = o;
    user.commonToAllUsers = false;
    EXPECT_EQ (user.getDefaultFile().getFullPathName(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Brevane/Brevane.settings").getFullPathName());
#endif
}

TEST (Preferences, RatioIsTheSinglePrecisionQuotient)
{
    struct Case { int width; double ratio; int reopenWidth, reopenHeight; };
    const Case cases[] = {
        { 450, 1.5, 450, 945 },
        { 300, 1.0, 300, 630 },
        { 210, 0.699999988079071, 210, 441 }, // stored a hair below 0.7: reopens exactly
        { 150, 0.5, 150, 315 },
    };
    for (const auto& c : cases)
    {
        // Compared exactly: the ratio is a float quotient widened to double, so 210 gives
        // 0.699999988079071 and not 0.7.
        EXPECT_EQ (EditorPreferences::ratioForWidth (c.width), c.ratio) << c.width;
        // The reopened height is 2.1 times the width in every case, e.g. 300 gives 630.
        EXPECT_EQ (EditorPreferences::sizeForRatio (c.ratio), juce::Point<int> (c.reopenWidth, c.reopenHeight)) << c.width;
    }
    // An exact 0.7 also rounds to 210 by 441, the same size as the float-stored ratio.
    EXPECT_EQ (EditorPreferences::sizeForRatio (0.7), juce::Point<int> (210, 441));
}

TEST_F (PreferencesTest, NoFileMeansTheDesignSize)
{
    EditorPreferences prefs;
    EXPECT_EQ (prefs.getSizeRatio(), 1.0);
}

TEST_F (PreferencesTest, StoredRatioSurvivesIntoTheNextEditor)
{
    {
        EditorPreferences prefs;
        prefs.storeWidth (210);
    } // written when the editor's settings go away

    const auto file = folder.getChildFile ("Brevane.settings");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("sizeRatio"));

    EditorPreferences again;
    EXPECT_EQ (again.getSizeRatio(), 0.699999988079071);
    EXPECT_EQ (EditorPreferences::sizeForRatio (again.getSizeRatio()), juce::Point<int> (210, 441));

    again.storeWidth (450);
    // flush writes at once instead of waiting out the 3000 ms save delay.
    again.flush();
    EditorPreferences third;
    EXPECT_EQ (third.getSizeRatio(), 1.5);
}
TEST_F (PreferencesTest, HandEditedNonsenseMeansTheDesignSize)
{
    for (const auto* stored : { "nan", "inf", "-2", "1e12", "wide" })
    {
        // Each case overwrites the XML file with a value that is not a number, infinite, negative,
        // huge or not numeric at all.
        folder.getChildFile ("Brevane.settings")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"sizeRatio\" val=\""
                              + juce::String (stored) + "\"/>\n</PROPERTIES>\n");
        EditorPreferences prefs;
        EXPECT_EQ (prefs.getSizeRatio(), 1.0) << stored;
    }
}
} // namespace
