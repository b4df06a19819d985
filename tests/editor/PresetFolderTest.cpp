// The preset box on folders as a hostile home may hold them: a FIFO or a huge file named like
// a preset, links that fan out or lead to "/", a folder too large or too deep, a disk that
// refuses a save, presets of one name in two folders. Each on a real folder in the test's
// temporary home; BoundedTestMain.cpp puts every test under a watchdog and the program under
// an address-space limit, so a hang or a runaway allocation fails instead of stalling.
#include "PresetBoxFixture.h"
#include "StateBlob.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using PresetFolderTest = PresetBoxTest;

// A file of the given size holding no data (sparse): it takes no disk space.
void makeSparseFile (const juce::File& file, juce::int64 size)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE (fd, 0) << file.getFullPathName();
    EXPECT_EQ (ftruncate (fd, static_cast<off_t> (size)), 0);
    ::close (fd);
}

std::string realPath (const juce::File& file)
{
    char resolved[PATH_MAX];
    return realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr ? std::string (resolved) : std::string();
}

juce::StringArray itemTexts (const PresetBox& b)
{
    juce::StringArray texts;
    for (int i = 0; i < b.getNumItems(); ++i)
        texts.add (b.getItemText (i));
    return texts;
}

// Only regular files are presets: a FIFO (or a link to one) is not listed and is refused at
// once when named directly, never opened for a blocking read. A file larger than any state is
// refused before a byte is read, with a message naming it.
TEST_F (PresetFolderTest, EntriesThatAreNoPresetFilesAreNeverRead)
{
    writePreset ("A.zez", 1.0f);
    const auto fifo = folder.getChildFile ("Fifo.zez");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (fifo.createSymbolicLink (folder.getChildFile ("Link to fifo.zez"), true));
    makeSparseFile (folder.getChildFile ("Huge.zez"), juce::int64 (64) << 30);
    makeSparseFile (folder.getChildFile ("Big.zez"), juce::int64 (3) << 30);
    makeSparseFile (folder.getChildFile ("Bloated.zez"), StateBlob::maxStateBytes + 1);
    setThreshold (0.0f);

    auto& b = openBox();
    EXPECT_EQ (itemTexts (b).joinIntoString (" "), "A Big Bloated Huge");

    for (const auto* name : { "Big", "Bloated", "Huge" })
    {
        messages.clear();
        pick (b.getItemId (itemTexts (b).indexOf (name)));
        ASSERT_EQ (messages.size(), 1) << name;
        EXPECT_TRUE (messages[0].contains (juce::String ("\"") + name + "\"")) << messages[0];
        EXPECT_TRUE (messages[0].contains ("larger")) << messages[0];
        EXPECT_NEAR (threshold(), 0.0f, 1.0e-4f) << name;
    }

    for (const auto& notAPreset : { fifo, folder.getChildFile ("Link to fifo.zez") })
    {
        const auto result = manager->loadPresetFile (notAPreset);
        EXPECT_TRUE (result.failed()) << notAPreset.getFileName();
        EXPECT_TRUE (result.getErrorMessage().contains ("not a preset file")) << result.getErrorMessage();
    }
    EXPECT_NEAR (threshold(), 0.0f, 1.0e-4f);
}

// Each real folder once (device and inode), whatever path reaches it: a chain of 24 folders,
// each holding a preset and two links to the next, lists 25 presets, not 2^24; a link to "/"
// walks the file system once, within the listing's limits.
TEST_F (PresetFolderTest, EachRealFolderIsListedOnceWhateverPathReachesIt)
{
    constexpr int levels = 24;
    const auto chain = folder.getSiblingFile (folder.getFileName() + "-chain");
    for (int i = 0; i <= levels; ++i)
        writePreset ("../" + chain.getFileName() + "/L" + juce::String (i) + "/p" + juce::String (i) + ".zez", 1.0f);
    for (int i = 0; i < levels; ++i)
        for (const auto* link : { "a", "b" })
            ASSERT_TRUE (chain.getChildFile ("L" + juce::String (i + 1)).createSymbolicLink (chain.getChildFile ("L" + juce::String (i)).getChildFile (link), true));
    ASSERT_TRUE (chain.getChildFile ("L0").createSymbolicLink (folder.getChildFile ("Chain"), true));
    writePreset ("Own.zez", 1.0f);

    // Depth first, subfolders before presets: the deepest preset comes first.
    auto& b = openBox();
    EXPECT_EQ (b.getNumItems(), levels + 2);
    for (int i = 0; i <= levels; ++i)
        EXPECT_EQ (itemTexts (b).indexOf ("p" + juce::String (i)), levels - i) << i;
    EXPECT_TRUE (messages.isEmpty());

    ASSERT_TRUE (juce::File ("/").createSymbolicLink (folder.getChildFile ("Everything"), true));
    b.refreshMenu();
    const auto listedFromRoot = manager->presetFiles;
    const auto timesListed = [&listedFromRoot] (const juce::File& file)
    {
        const auto real = realPath (file);
        return std::count_if (listedFromRoot.begin(), listedFromRoot.end(),
                              [&] (const juce::File& f) { return realPath (f) == real; });
    };
    folder.getChildFile ("Everything").deleteFile(); // nothing may ever walk it again
    EXPECT_EQ (timesListed (folder.getChildFile ("Own.zez")), 1);
    for (int i = 0; i <= levels; ++i)
        EXPECT_EQ (timesListed (chain.getChildFile ("L" + juce::String (i) + "/p" + juce::String (i) + ".zez")), 1) << i;

    chain.deleteRecursively();
}

// 100,000 presets in one folder are all listed, within the watchdog (the listing is linear:
// about a second here, where sorted insertion took 7 to 10 s). A tree deeper than the listing
// goes is cut off with a message rather than walked for ever.
TEST_F (PresetFolderTest, AHugeFolderIsListedWholeAndAnAbsurdlyDeepOneIsCutOff)
{
    constexpr int presetCount = 100000;
    const auto wide = folder.getChildFile ("Wide");
    wide.createDirectory();
    for (int i = 0; i < presetCount; ++i)
    {
        const int fd = ::open (wide.getChildFile ("p" + juce::String (i) + ".zez").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE (fd, 0) << i;
        ::close (fd);
    }

    auto& b = openBox();
    EXPECT_EQ (b.getNumItems(), presetCount);
    EXPECT_EQ (manager->presetFiles.size(), presetCount);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    box.reset();
    wide.deleteRecursively();

    // 1,900 levels, one preset on each: the names are short so that every path still fits.
    constexpr int depth = 1900;
    std::string path = folder.getFullPathName().toStdString();
    for (int level = 1; level <= depth; ++level)
    {
        path += "/d";
        ASSERT_EQ (mkdir (path.c_str(), 0700), 0) << level;
        const int fd = ::open ((path + "/p.zez").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE (fd, 0) << level;
        ::close (fd);
    }

    const PresetListing::Limits limits;
    openBox();
    EXPECT_EQ (box->getNumItems(), limits.maxDepth);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains (juce::String (limits.maxDepth) + " levels")) << messages[0];
}

// A save that fails says why, and the box keeps the old name and its marker: nothing was saved.
TEST_F (PresetFolderTest, AFailedSaveShowsWhyAndKeepsTheOldNameAndMarker)
{
    makeExampleTree();
    auto& b = openBox();

    struct Case { const char* what; juce::File target; bool fullDisk; };
    const Case cases[] = {
        { "a full disk", folder.getChildFile ("Full.zez"), true },
        { "a path inside a file", folder.getChildFile ("notes.txt/Inside.zez"), false },
        { "a folder of that name", folder.getChildFile ("y.zez"), false },
        { "a missing folder", folder.getChildFile ("Gone/Deep.zez"), false },
    };
    for (const auto& c : cases)
    {
        loadAAndChangeIt();
        if (HasFatalFailure())
            return;
        manager->setSaveFileChooser ([&] (const juce::File&) { return c.target; });

        // A full disk, simulated with a file-size limit (which binds root too).
        rlimit previous {};
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
        const auto previousHandler = signal (SIGXFSZ, SIG_IGN);
        if (c.fullDisk)
        {
            rlimit tiny = previous;
            tiny.rlim_cur = 64; // smaller than any state
            ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &tiny), 0);
        }
        b.savePreset();
        setrlimit (RLIMIT_FSIZE, &previous);
        signal (SIGXFSZ, previousHandler);
        settle();

        EXPECT_EQ (b.getText(), "A*") << c.what;
        EXPECT_EQ (currentPreset(), "A") << c.what;
        EXPECT_TRUE (modified()) << c.what;
        EXPECT_FALSE (c.target.existsAsFile()) << c.what;
        ASSERT_EQ (messages.size(), 1) << c.what;
        EXPECT_TRUE (messages[0].startsWith ("Could not save the preset \"" + c.target.getFileNameWithoutExtension() + "\"")) << messages[0];
    }
}

// Two presets of one name: Delete removes the one the user loaded or saved, also after the
// window was closed and opened again (which selects by name, and the first "Warm" in menu
// order is the other one).
TEST_F (PresetFolderTest, DeleteActsOnTheFileTheUserChoseAfterReopening)
{
    for (const bool bySaving : { false, true })
    {
        writePreset ("Warm.zez", 5.0f);
        writePreset ("Drums/Warm.zez", 3.0f); // the current preset now
        setThreshold (0.0f);
        openBox(); // Drums/Warm is item 1, Warm item 2
        ASSERT_EQ (box->getSelectedId(), 1);

        if (bySaving)
        {
            manager->setSaveFileChooser ([this] (const juce::File&) { return folder.getChildFile ("Warm.zez"); });
            box->savePreset();
        }
        else
        {
            pick (2);
            ASSERT_NEAR (threshold(), 5.0f, 1.0e-4f);
        }
        settle();

        box.reset();
        openBox();
        settle();
        EXPECT_EQ (box->getSelectedId(), 2) << bySaving;
        box->deletePreset();
        settle();

        EXPECT_FALSE (folder.getChildFile ("Warm.zez").exists()) << bySaving;
        EXPECT_TRUE (folder.getChildFile ("Drums/Warm.zez").existsAsFile()) << bySaving;
        box.reset();
        folder.getChildFile ("Drums").deleteRecursively();
    }
}
} // namespace
