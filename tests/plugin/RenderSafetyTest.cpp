// brevane-render never destroys what it was not asked to write: not the input under another
// name, not a device, FIFO or link, not a stranger's file, not the user's home.
#include "RenderToolHarness.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class RenderSafetyTest : public RenderToolFixture
{
protected:
    void SetUp() override
    {
        RenderToolFixture::SetUp();
        input = folder.getChildFile ("takes/in.wav");
        ASSERT_TRUE (input.getParentDirectory().createDirectory());
        ASSERT_TRUE (writeSound (input, SF_FORMAT_WAV | SF_FORMAT_PCM_16, toneBursts (2, 4410)));
        ASSERT_TRUE (input.loadFileAsData (inputBytes));
    }

    static void link (const juce::File& target, const juce::File& name)
    {
        ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()), 0);
    }

    static mode_t kindOf (const juce::File& file)
    {
        struct stat status {};
        return lstat (file.getFullPathName().toRawUTF8(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
    }

    juce::MemoryBlock currentInput() const
    {
        juce::MemoryBlock bytes;
        input.loadFileAsData (bytes);
        return bytes;
    }

    juce::File input;
    juce::MemoryBlock inputBytes;
};

TEST_F (RenderSafetyTest, RefusesToWriteOverTheInputUnderAnotherName)
{
    link (input.getParentDirectory(), folder.getChildFile ("linked"));
    link (input, folder.getChildFile ("alias.wav"));
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), folder.getChildFile ("hard.wav").getFullPathName().toRawUTF8()), 0);

    const char* outputs[] = { "linked/in.wav", "alias.wav", "hard.wav", "takes/../takes/./in.wav" };
    for (const auto* name : outputs)
    {
        const auto result = runRender ({ input.getFullPathName(), "-o", folder.getFullPathName() + "/" + name });
        EXPECT_NE (result.exitCode, 0) << name;
        EXPECT_TRUE (result.output.contains ("would overwrite the input")) << name << ": " << result.output;
        EXPECT_EQ (currentInput(), inputBytes) << name;
    }
    EXPECT_EQ (kindOf (folder.getChildFile ("alias.wav")), static_cast<mode_t> (S_IFLNK));
}

TEST_F (RenderSafetyTest, RefusesToWriteOverTheStateFile)
{
    const auto preset = folder.getChildFile ("Glue.zez");
    ASSERT_TRUE (preset.replaceWithText ("not audio, but the user's"));
    const auto result = runRender ({ input.getFullPathName(), "--state", preset.getFullPathName(), "-o", preset.getFullPathName() });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("would overwrite the state file")) << result.output;
    EXPECT_EQ (preset.loadFileAsString(), "not audio, but the user's");
}

// A link's target is written and the link stays; a FIFO stays a FIFO; /dev/null is written
// directly and stays the device it is.
TEST_F (RenderSafetyTest, FollowsLinksAndNeverReplacesSpecialFiles)
{
    const auto target = folder.getChildFile ("renders/final.wav");
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    ASSERT_TRUE (target.replaceWithText ("an older render"));
    const auto viaLink = folder.getChildFile ("latest.wav");
    link (target, viaLink);

    auto result = runRender ({ input.getFullPathName(), "-o", viaLink.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (kindOf (viaLink), static_cast<mode_t> (S_IFLNK));
    EXPECT_EQ (viaLink.getLinkedTarget(), target);
    EXPECT_EQ (readSound (target).audio.getNumSamples(), 4410);

    const auto dangling = folder.getChildFile ("dangling.wav");
    link (folder.getChildFile ("nowhere/none.wav"), dangling);
    result = runRender ({ input.getFullPathName(), "-o", dangling.getFullPathName() });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("link")) << result.output;
    EXPECT_EQ (kindOf (dangling), static_cast<mode_t> (S_IFLNK));

    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    result = runRender ({ input.getFullPathName(), "-o", fifo.getFullPathName() });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("is a FIFO")) << result.output;
    EXPECT_EQ (kindOf (fifo), static_cast<mode_t> (S_IFIFO));

    struct stat before {};
    ASSERT_EQ (stat ("/dev/null", &before), 0);
    result = runRender ({ input.getFullPathName(), "-o", "/dev/null" });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    struct stat after {};
    ASSERT_EQ (stat ("/dev/null", &after), 0);
    EXPECT_TRUE (S_ISCHR (after.st_mode));
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_rdev, before.st_rdev);
}

// The temporary output has a name of its own: a file that happens to be called what an
// earlier version used survives, and nothing is left behind.
TEST_F (RenderSafetyTest, TemporaryFileNeverTakesAnotherFilesName)
{
    const auto out = folder.getChildFile ("out.wav");
    const auto stranger = folder.getChildFile (".out.wav.part");
    ASSERT_TRUE (stranger.replaceWithText ("someone else's"));
    ASSERT_TRUE (out.replaceWithText ("the previous render"));
    ASSERT_EQ (chmod (out.getFullPathName().toRawUTF8(), 0640), 0);

    const auto result = runRender ({ input.getFullPathName(), "-o", out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (stranger.loadFileAsString(), "someone else's");
    EXPECT_EQ (readSound (out).audio.getNumSamples(), 4410);

    struct stat status {};
    ASSERT_EQ (stat (out.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";

    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (" "), ".out.wav.part out.wav");
}

// The renderer reads a preset only when given one: it creates no preset folder, no default
// preset, nothing at all in the home folder.
TEST_F (RenderSafetyTest, LeavesTheHomeFolderAlone)
{
    const auto home = folder.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());

    const auto result = runRender ({ input.getFullPathName(), "-o", folder.getChildFile ("out.wav").getFullPathName() }, home);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (home.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0)
        << home.findChildFiles (juce::File::findFilesAndDirectories, true).getFirst().getFullPathName();
}
} // namespace
