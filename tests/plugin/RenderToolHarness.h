#pragma once

// Runs brevane-render as a user does, on real files in a temporary folder, and reads what it
// wrote with libsndfile.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <sndfile.h>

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
