// brevane-render as a user runs it: real files in a temporary folder, its exit code and output.
#include "ProcessorHarness.h"
#include "ProcessorPresetManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;

struct Result
{
    int exitCode;
    juce::String output;
};

Result runRender (const juce::StringArray& args)
{
    juce::StringArray command { BREVANE_RENDER_PATH };
    command.addArray (args);
    juce::ChildProcess child;
    if (! child.start (command))
        return { -1, "could not start" };
    const auto text = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000); // the exit code is only known once it has been reaped
    return { static_cast<int> (child.getExitCode()), text };
}

class RenderToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("brevane-render");
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio)
    {
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate,
                                                                             (unsigned int) audio.getNumChannels(), 24, {}, 0));
        EXPECT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    static juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> b;
        if (reader != nullptr)
        {
            b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        }
        return b;
    }

    juce::File folder;
};

juce::AudioBuffer<float> music (int channels, int length)
{
    return makeSignal (channels, length, [] (int c, int i)
                       { return sine (c == 0 ? 150.0 : 210.0, rate, i, (i % 11025) < 2000 ? 0.9f : 0.2f); });
}

TEST_F (RenderToolTest, RendersAFileAndSummarises)
{
    const auto input = writeWav ("song.wav", music (2, 22050));
    const auto result = runRender ({ input.getFullPathName(), "--set", "knob6=20" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto output = folder.getChildFile ("song-brevane.wav");
    const auto audio = readWav (output);
    EXPECT_EQ (audio.getNumChannels(), 2);
    EXPECT_EQ (audio.getNumSamples(), 22050);
    EXPECT_TRUE (result.output.contains ("22050 samples")) << result.output;
    EXPECT_TRUE (result.output.contains ("largest gain reduction")) << result.output;
    EXPECT_TRUE (result.output.contains ("latency")) << result.output;

    // 32-bit float by default.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (output.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
}

TEST_F (RenderToolTest, LatencyCompensationLinesTheOutputUpWithTheInput)
{
    // Fully dry at 8x: the output is the input, delayed by the oversamplers unless compensated.
    const auto source = makeSignal (1, 22050, [] (int, int i) { return sine (100.0, rate, i, 0.5f); });
    const auto input = writeWav ("mono.wav", source);

    for (bool compensate : { true, false })
    {
        const auto out = folder.getChildFile (compensate ? "aligned.wav" : "delayed.wav");
        juce::StringArray args { input.getFullPathName(), "-o", out.getFullPathName(), "--set", "os=8x", "--set", "knob7=100" };
        if (! compensate)
            args.add ("--no-latency-compensation");
        const auto result = runRender (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto audio = readWav (out);
        ASSERT_EQ (audio.getNumChannels(), 1);

        int bestShift = -1;
        double best = 1.0e9;
        for (int shift = 0; shift < 30; ++shift)
        {
            double error = 0.0;
            for (int i = 5000; i < 8000; ++i)
                error += std::abs (audio.getSample (0, i) - source.getSample (0, i - shift));
            if (error < best)
            {
                best = error;
                bestShift = shift;
            }
        }
        // The oversamplers' latency is fractional and reported truncated: within a sample.
        if (compensate)
            EXPECT_LE (bestShift, 1);
        else
            EXPECT_GT (bestShift, 2);
    }
}

TEST_F (RenderToolTest, BadInputFailsWithOneLineAndLeavesNoFile)
{
    const auto good = writeWav ("good.wav", music (2, 4410));
    const auto surround = writeWav ("surround.wav", music (3, 4410));
    const auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("these are not samples");
    const auto out = folder.getChildFile ("out.wav");

    struct Case { juce::StringArray args; const char* message; };
    const Case cases[] = {
        { { folder.getChildFile ("missing.wav").getFullPathName() }, "not found" },
        { { notAudio.getFullPathName() }, "cannot read" },
        { { surround.getFullPathName() }, "3 channels" },
        { { good.getFullPathName(), "--set", "knob99=1" }, "unknown parameter" },
        { { good.getFullPathName(), "--set", "knob6=31" }, "outside" },
        { { good.getFullPathName(), "--set", "knob6=loud" }, "not a value" },
        { { good.getFullPathName(), "--state", notAudio.getFullPathName() }, "not a Brevane state" },
        { { good.getFullPathName(), "--block", "0" }, "--block" },
        { { good.getFullPathName(), "--frobnicate" }, "unknown option" },
    };

    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({ "-o", out.getFullPathName() });
        const auto result = runRender (args);
        EXPECT_NE (result.exitCode, 0) << c.message;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << result.output;
        EXPECT_FALSE (out.exists()) << c.message;
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.part").size(), 0);
    }
}

// A preset is a state blob: rendering with it equals rendering with the same values set.
TEST_F (RenderToolTest, SavedPresetRendersLikeTheSameSettings)
{
    const auto preset = folder.getChildFile ("Glue.zez");
    {
        ProcessorHarness h;
        h.set ("knob6", 16.0f);
        h.set ("os", 1.0f);
        h.set ("comp power", 1.0f);
        h.set ("knob10", -2.0f);
        h.processor.getValueTreeState().copyState();
        h.processor.getPresetManager().savePresetInternal (nullptr, preset);
    }
    ASSERT_TRUE (preset.existsAsFile());

    const auto input = writeWav ("in.wav", music (2, 22050));
    const auto viaPreset = folder.getChildFile ("preset.wav");
    const auto viaSet = folder.getChildFile ("set.wav");
    ASSERT_EQ (runRender ({ input.getFullPathName(), "-o", viaPreset.getFullPathName(), "--state", preset.getFullPathName() }).exitCode, 0);
    ASSERT_EQ (runRender ({ input.getFullPathName(), "-o", viaSet.getFullPathName(), "--set", "knob6=16", "--set", "os=2x",
                            "--set", "comp power=on", "--set", "knob10=-2" }).exitCode, 0);

    juce::MemoryBlock a, b;
    viaPreset.loadFileAsData (a);
    viaSet.loadFileAsData (b);
    EXPECT_GT (a.getSize(), 22050u * 8u);
    EXPECT_EQ (a, b);
}

TEST_F (RenderToolTest, NoInputRendersTheDemo)
{
    const auto out = folder.getChildFile ("demo.wav");
    const auto result = runRender ({ "-o", out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto audio = readWav (out);
    EXPECT_EQ (audio.getNumChannels(), 2);
    EXPECT_GT (audio.getNumSamples(), 48000);
    EXPECT_GT (audio.getMagnitude (0, 0, audio.getNumSamples()), 0.1f);
    EXPECT_LE (audio.getMagnitude (0, 0, audio.getNumSamples()), 1.0f);
}
} // namespace
