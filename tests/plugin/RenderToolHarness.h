#pragma once

// Runs brevane-render as a user does, on real files in a temporary folder, and reads what it
// wrote with libsndfile.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// AddressSanitizer (this test and the renderer are built alike) reports SIGSEGV, SIGBUS and
// SIGFPE itself and exits with status 1 instead of dying of the signal.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizerReportsCrashes = true;
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
constexpr bool sanitizerReportsCrashes = true;
 #else
constexpr bool sanitizerReportsCrashes = false;
 #endif
#else
constexpr bool sanitizerReportsCrashes = false;
#endif

struct RenderResult
{
    int exitCode;
    juce::String output; // stdout and stderr
};

// Runs a command and collects what it prints and its exit code.
inline RenderResult runCommand (const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (! child.start (command))
        return { -1, "could not start" };
    const auto text = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000); // the exit code is only known once it has been reaped
    return { static_cast<int> (child.getExitCode()), text };
}

// home, when given, is the HOME the renderer sees.
inline RenderResult runRender (const juce::StringArray& args, const juce::File& home = {})
{
    juce::StringArray command;
    if (home != juce::File())
        command.addArray ({ "/usr/bin/env", "HOME=" + home.getFullPathName() });
    command.add (BREVANE_RENDER_PATH);
    command.addArray (args);
    return runCommand (command);
}

// brevane-render started with its arguments as raw bytes (names need not be UTF-8), its
// stdout and stderr going to logFile. Returns its process ID, or -1.
inline pid_t startRender (const std::vector<std::string>& args, const juce::File& logFile)
{
    std::vector<std::string> command { BREVANE_RENDER_PATH };
    command.insert (command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : command)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const auto started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return started == 0 ? pid : -1;
}

// Waits for a started render. The exit code is 128 + the signal for a render that a signal
// ended; a render still running after the timeout is killed and reported as -1.
inline RenderResult finishRender (pid_t pid, const juce::File& logFile, std::chrono::seconds timeout = std::chrono::seconds (60))
{
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (waitpid (pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            return { -1, "still running after the time limit\n" + logFile.loadFileAsString() };
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return { WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status), logFile.loadFileAsString() };
}

inline RenderResult runRenderBytes (const std::vector<std::string>& args, const juce::File& logFile,
                                    std::chrono::seconds timeout = std::chrono::seconds (60))
{
    const auto pid = startRender (args, logFile);
    if (pid < 0)
        return { -1, "could not start" };
    return finishRender (pid, logFile, timeout);
}

struct SoundFile
{
    juce::AudioBuffer<float> audio;
    int format = 0; // libsndfile's container and sample type; 0 when unreadable
    int sampleRate = 0;
};

inline SoundFile readSound (const juce::File& file)
{
    SoundFile result;
    SF_INFO info {};
    auto* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sound == nullptr)
        return result;
    std::vector<float> interleaved (static_cast<size_t> (info.frames * info.channels));
    const auto frames = static_cast<int> (sf_readf_float (sound, interleaved.data(), info.frames));
    sf_close (sound);

    result.format = info.format;
    result.sampleRate = info.samplerate;
    result.audio.setSize (info.channels, frames);
    for (int c = 0; c < info.channels; ++c)
        for (int i = 0; i < frames; ++i)
            result.audio.setSample (c, i, interleaved[static_cast<size_t> (i * info.channels + c)]);
    return result;
}

inline bool writeSound (const juce::File& file, int format, const juce::AudioBuffer<float>& audio, int sampleRate = 44100)
{
    SF_INFO info {};
    info.channels = audio.getNumChannels();
    info.samplerate = sampleRate;
    info.format = format;
    auto* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (sound == nullptr)
        return false;
    std::vector<float> interleaved (static_cast<size_t> (audio.getNumSamples() * audio.getNumChannels()));
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            interleaved[static_cast<size_t> (i * audio.getNumChannels() + c)] = audio.getSample (c, i);
    const auto written = sf_writef_float (sound, interleaved.data(), audio.getNumSamples());
    return sf_close (sound) == 0 && written == audio.getNumSamples();
}

// A stereo test tone with loud bursts, or mono.
inline juce::AudioBuffer<float> toneBursts (int channels, int length, double rate = 44100.0)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, static_cast<float> (std::sin (6.283185307179586 * (c == 0 ? 150.0 : 210.0) * i / rate))
                                   * ((i % 11025) < 2000 ? 0.9f : 0.2f));
    return b;
}

// The largest difference between two buffers' samples over their common length.
inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int length)
{
    float largest = 0.0f;
    for (int c = 0; c < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = 0; i < length; ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

// Replaces count bytes of a file at offset.
inline bool patchFile (const juce::File& file, juce::int64 offset, const std::vector<unsigned char>& bytes)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || offset + static_cast<juce::int64> (bytes.size()) > static_cast<juce::int64> (data.getSize()))
        return false;
    data.copyFrom (bytes.data(), static_cast<size_t> (offset), bytes.size());
    return file.replaceWithData (data.getData(), data.getSize());
}

// A fresh folder for each test.
class RenderToolFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("brevane-render");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};
