// brevane-render never destroys what it was not asked to write: not the input under another
// name, not a device, FIFO or link, not a stranger's file, not the user's home.
#include "RenderToolHarness.h"

#include <filesystem>
#include <set>

#include <sys/resource.h>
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

    // Every name in a folder, as the bytes on disk (juce::File cannot hold names that are not
    // UTF-8), hidden files included.
    static std::set<std::string> namesIn (const juce::File& folderToList)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator (folderToList.getFullPathName().toStdString()))
            names.insert (entry.path().filename().string());
        return names;
    }

    std::string path (const std::string& name) const { return folder.getFullPathName().toStdString() + "/" + name; }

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

// Names are bytes: the names users have, in any encoding or none, are read and written as
// given, and a name as long as the file system allows gets its temporary file all the same.
TEST_F (RenderSafetyTest, WritesNamesAsTheBytesGiven)
{
    const std::string latin1Input = "take-\xe9t\xe9.wav";     // "été" in ISO-8859-1: not UTF-8
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), path (latin1Input).c_str()), 0);

    struct Case { std::string output; };
    const Case cases[] = {
        { "mix-\xff\xfe.wav" },
        { "\xc3(.wav" },                                   // a lead byte without its follower
        { std::string (248, 'a') + ".wav" },               // 252 bytes
        { std::string (251, 'b') + ".wav" },               // 255, the most a name can have
        { "mix-\xe9" + std::string (240, 'c') + ".flac" },
    };

    for (const auto& c : cases)
    {
        const auto log = folder.getChildFile ("log");
        const auto result = runRenderBytes ({ path (latin1Input), "-o", path (c.output) }, log);
        log.deleteFile();
        EXPECT_EQ (result.exitCode, 0) << c.output.size() << " bytes: " << result.output;
        std::error_code noFile;
        EXPECT_GT (std::filesystem::file_size (path (c.output), noFile), 1000u) << "not written: " << c.output.size() << " bytes";
        const auto names = namesIn (folder);
        EXPECT_EQ (names, (std::set<std::string> { "takes", latin1Input, c.output })) << "a temporary file was left";
        std::filesystem::remove (path (c.output));
    }

    // The default output sits beside the input, named after its bytes.
    const auto result = runRenderBytes ({ path (latin1Input) }, folder.getChildFile ("log"));
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (std::filesystem::is_regular_file (path ("take-\xe9t\xe9-brevane.wav")));
}

// Every signal that would end the render removes its temporary file and leaves the old output
// as it was: those that ask it to stop end it with a message, and a crash still ends it with
// its signal. The render is long (a minute of audio, one sample a block, oversampled 8 times)
// so that each signal arrives while it runs.
TEST_F (RenderSafetyTest, EverySignalThatEndsARenderRemovesItsTemporaryFile)
{
    const auto longInput = folder.getChildFile ("long.wav");
    ASSERT_TRUE (writeSound (longInput, SF_FORMAT_WAV | SF_FORMAT_PCM_16, toneBursts (2, 44100 * 60)));
    const auto out = folder.getChildFile ("out.wav");
    ASSERT_TRUE (out.replaceWithText ("the previous render"));
    const auto before = namesIn (folder);

    // The crashes below should leave no core file behind.
    const rlimit noCore { 0, 0 };
    ASSERT_EQ (setrlimit (RLIMIT_CORE, &noCore), 0);

    // reportedBySanitizer: AddressSanitizer handles it by default.
    struct Case { int signalNumber; bool crash; bool reportedBySanitizer; };
    const Case cases[] = {
        { SIGINT, false, false }, { SIGTERM, false, false }, { SIGHUP, false, false }, { SIGQUIT, false, false },
        { SIGUSR1, false, false }, { SIGUSR2, false, false }, { SIGALRM, false, false }, { SIGPIPE, false, false },
        { SIGXFSZ, false, false }, { SIGXCPU, false, false }, { SIGVTALRM, false, false }, { SIGPROF, false, false },
        { SIGSEGV, true, true }, { SIGBUS, true, true }, { SIGFPE, true, true }, { SIGILL, true, false }, { SIGABRT, true, false },
    };

    for (const auto& c : cases)
    {
        const auto log = folder.getChildFile ("log");
        const auto pid = startRender ({ longInput.getFullPathName().toStdString(), "-o", out.getFullPathName().toStdString(),
                                        "--block", "1", "--set", "os=8" }, log);
        ASSERT_GT (pid, 0);

        // Sent once the temporary file exists, that is once the render has begun.
        const auto started = [&] { return namesIn (folder).size() > before.size() + 1; }; // the log, and one more
        for (int waited = 0; waited < 2000 && ! started(); ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        EXPECT_TRUE (started()) << strsignal (c.signalNumber);
        kill (pid, c.signalNumber);

        const auto result = finishRender (pid, log);
        log.deleteFile();
        if (c.crash)
        {
            // A sanitizer that reports the crash ends the program with its own status: 1, or an
            // abort where ASAN_OPTIONS asks for abort_on_error (as the test script does).
            const auto reported = sanitizerReportsCrashes && c.reportedBySanitizer;
            if (reported)
            {
                EXPECT_TRUE (result.exitCode == 1 || result.exitCode == 128 + SIGABRT) << strsignal (c.signalNumber) << ": " << result.exitCode;
            }
            else
            {
                EXPECT_EQ (result.exitCode, 128 + c.signalNumber) << strsignal (c.signalNumber) << ": " << result.output;
            }
        }
        else
        {
            EXPECT_EQ (result.exitCode, 1) << strsignal (c.signalNumber) << ": " << result.output;
            EXPECT_TRUE (result.output.contains ("interrupted by signal " + juce::String (c.signalNumber))) << result.output;
        }
        EXPECT_EQ (namesIn (folder), before) << strsignal (c.signalNumber);
        EXPECT_EQ (out.loadFileAsString(), "the previous render") << strsignal (c.signalNumber);
    }
}

// A file size limit (ulimit -f) stops the render when the output reaches it: the write fails,
// the render reports it and removes its temporary file, instead of dying of SIGXFSZ.
TEST_F (RenderSafetyTest, AFileSizeLimitFailsTheRenderCleanly)
{
    const auto longInput = folder.getChildFile ("long.wav");
    ASSERT_TRUE (writeSound (longInput, SF_FORMAT_WAV | SF_FORMAT_PCM_16, toneBursts (2, 44100 * 10)));
    const auto before = namesIn (folder);
    const auto out = folder.getChildFile ("out.wav");

    // 1000 blocks of 512 or 1024 bytes: far less than ten seconds of float stereo.
    const auto result = runCommand ({ "/bin/sh", "-c", "ulimit -f 1000 && exec \"$@\"", "render", BREVANE_RENDER_PATH,
                                      longInput.getFullPathName(), "-o", out.getFullPathName() });
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("was not written") || result.output.contains ("failed")) << result.output;
    EXPECT_EQ (namesIn (folder), before);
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
