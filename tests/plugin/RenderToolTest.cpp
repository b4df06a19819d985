// brevane-render as a user runs it: real files in a temporary folder, its exit code and output.
#include "ProcessorHarness.h"
#include "ProcessorPresetManager.h"
#include "RenderToolHarness.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr double rate = 44100.0;

// Each test gets its own fresh folder from RenderToolFixture. Inputs are written there as 24-bit
// PCM WAV, and outputs are read back through libsndfile, so the renderer is judged only by the
// files it leaves on disk.
class RenderToolTest : public RenderToolFixture
{
protected:
    // Uses EXPECT rather than ASSERT, so a failed write is recorded but the file is still
    // returned. The later render then fails visibly instead of the test stopping early.
    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeSound (file, SF_FORMAT_WAV | SF_FORMAT_PCM_24, audio));
        return file;
    }

    // Keeps only the samples. An unreadable or missing file gives an empty buffer, because
    // readSound returns its default result, so size checks on it fail rather than crash.
    static juce::AudioBuffer<float> readWav (const juce::File& file) { return readSound (file).audio; }
};

// Channel 0 is a 150 Hz tone and any other channel is 210 Hz. In every block of 11025 samples (a
// quarter second at 44100), the first 2000 samples are at 0.9 and the rest at 0.2. A request for 3
// channels therefore gives two channels at 210 Hz.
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

    // With no -o, the output goes beside the input with "-brevane" added to its stem: song.wav
    // becomes song-brevane.wav.
    const auto output = folder.getChildFile ("song-brevane.wav");
    const auto audio = readWav (output);
    EXPECT_EQ (audio.getNumChannels(), 2);
    EXPECT_EQ (audio.getNumSamples(), 22050);
    EXPECT_TRUE (result.output.contains ("22050 samples")) << result.output;
    EXPECT_TRUE (result.output.contains ("largest gain reduction")) << result.output;
    EXPECT_TRUE (result.output.contains ("latency")) << result.output;

    // 32-bit float WAV by default.
    EXPECT_EQ (readSound (output).format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

// The test finds the delay by fitting rather than by reading the reported latency. It renders the
// same mono sine twice, with and without compensation, and searches for the shift that best
// matches the input.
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

        // The search tries shifts from 0 to 29 and sums the absolute error over samples 5000 to
        // 7999. The earliest source index used is therefore 5000 - 29 = 4971, which is never
        // negative. Because the comparison is strict, ties keep the smaller shift.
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

TEST_F (RenderToolTest, BadInputFailsWithOneLineSayingWhyAndLeavesNoFile)
{
    const auto good = writeWav ("good.wav", music (2, 4410));
    const auto surround = writeWav ("surround.wav", music (3, 4410));
    const auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("these are not samples");
    const auto subfolder = folder.getChildFile ("takes");
    subfolder.createDirectory();
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto sparse = folder.getChildFile ("huge.zez");
    ASSERT_TRUE (sparse.create());
    // 64LL << 30 is 68719476736 bytes. Truncating an empty file to that size makes it sparse, so
    // the "too large" refusal must come from the file's size and not from reading it.
    ASSERT_EQ (truncate (sparse.getFullPathName().toRawUTF8(), 64LL << 30), 0); // 64 GB, holding nothing
    const auto out = folder.getChildFile ("out.wav");
    const auto goodPath = good.getFullPathName();

    struct Case { juce::StringArray args; const char* message; };
    // Each case pairs arguments with a fragment that must appear in the single-line error. Inputs,
    // options, parameter values, state files and outputs are each rejected before anything is
    // written.
    const Case cases[] = {
        { { folder.getChildFile ("missing.wav").getFullPathName() }, "not found" },
        { { subfolder.getFullPathName() }, "input is a folder" },
        { { fifo.getFullPathName() }, "not a regular file" },
        { { notAudio.getFullPathName() }, "starts with \"thes\"" },
        { { surround.getFullPathName() }, "3 channels" },
        { { goodPath, "--set", "knob99=1" }, "unknown parameter" },
        { { goodPath, "--set", "knob6=31" }, "outside" },
        { { goodPath, "--set", "knob6=loud" }, "not a value" },
        { { goodPath, "--set", "knob6=nan" }, "not a finite number" },
        { { goodPath, "--set", "knob6=-inf" }, "not a finite number" },
        // Plain decimals only: not hexadecimal (0x10 would be 16), exponents or stray characters.
        { { goodPath, "--set", "knob6=0x10" }, "give a decimal number" },
        { { goodPath, "--set", "knob6=1e1" }, "give a decimal number" },
        { { goodPath, "--set", "knob6=12abc" }, "give a decimal number" },
        { { goodPath, "--set", "knob6=1.2.3" }, "give a decimal number" },
        { { goodPath, "--set", "knob6=+-3" }, "give a decimal number" },
        { { goodPath, "--set", "knob6=." }, "give a decimal number" },
        { { goodPath, "--set", "filter power=0x1" }, "give a decimal number" },
        { { goodPath, "--set", "os=3" }, "not a value for os" },
        { { goodPath, "--set", "os=16x" }, "not a value for os" },
        { { goodPath, "--state", notAudio.getFullPathName() }, "not a Brevane state" },
        { { goodPath, "--state", subfolder.getFullPathName() }, "state file is a folder" },
        { { goodPath, "--state", "/dev/zero" }, "not a regular file" },
        { { goodPath, "--state", fifo.getFullPathName() }, "not a regular file" },
        { { goodPath, "--state", sparse.getFullPathName() }, "too large" },
        { { goodPath, "--block", "0" }, "--block" },
        { { goodPath, "--block", "4294967297" }, "--block" },
        { { goodPath, "--bits", "20" }, "--bits" },
        { { goodPath, "--frobnicate" }, "unknown option" },
        { { goodPath, "-o", folder.getChildFile ("gone/out.wav").getFullPathName() }, "output folder does not exist" },
        { { goodPath, "-o", subfolder.getFullPathName() }, "output is a folder" },
        { { goodPath, "-o", out.getFullPathName() + "/" }, "ends with /" },
        { { goodPath, "-o", folder.getChildFile ("new").getFullPathName() + "/" }, "ends with /" },
        { { goodPath, "-o", "/dev/full" }, "no space left on device" },
        { { goodPath, "-o", folder.getChildFile ("out.mp3").getFullPathName() }, "names no format" },
        { { goodPath, "-o", folder.getChildFile ("out.flac").getFullPathName(), "--bits", "32" }, "16 or 24 bits" },
        { { goodPath, "-o", folder.getChildFile ("out.ogg").getFullPathName(), "--bits", "16" }, "Ogg Vorbis" },
    };

    for (const auto& c : cases)
    {
        // A later -o wins, so the cases that name their own output replace this one.
        juce::StringArray args { "-o", out.getFullPathName() };
        // The case's own arguments come after the default "-o out.wav", so a case that names
        // another output overrides it. A case that does not name one still has an output to leave
        // absent.
        args.addArray (c.args);
        const auto result = runRender (args);
        EXPECT_NE (result.exitCode, 0) << c.message;
        EXPECT_TRUE (result.output.contains (c.message)) << c.message << ": " << result.output;
        // After trimming the trailing newline, any remaining newline means the error took more
        // than one line.
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << result.output;
        EXPECT_FALSE (out.exists()) << c.message;
        // good.wav, surround.wav and notes.wav are the only .wav files created in setup ("fifo"
        // and "huge.zez" do not match). A count of 3 across the folder and its subfolder means no
        // case created any new .wav, including ones named through "takes".
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*.wav").size(), 3) << c.message;
    }
    // The count with hidden files ignored must equal the count with them included. This catches a
    // leftover temporary file whose name starts with a dot.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true).size(),
               folder.findChildFiles (juce::File::findFiles, true).size()) << "a temporary file was left behind";
}

// The oversampling factor as written on the switch, with or without its x.
TEST_F (RenderToolTest, OversamplingIsSetByItsFactor)
{
    const auto input = writeWav ("in.wav", music (2, 8820));
    juce::MemoryBlock rendered[4];
    // "2", "2x" and "2X" must give byte-identical files, while "4" must differ. This shows the
    // suffix and its case are ignored and the number alone chooses the factor.
    const char* values[] = { "2", "2x", "2X", "4" };
    for (int i = 0; i < 4; ++i)
    {
        const auto out = folder.getChildFile ("os" + juce::String (i) + ".wav");
        const auto result = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--set", "knob6=20", "--set",
                                         juce::String ("os=") + values[i] });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        out.loadFileAsData (rendered[i]);
    }
    EXPECT_EQ (rendered[0], rendered[1]);
    EXPECT_EQ (rendered[0], rendered[2]);
    EXPECT_NE (rendered[0], rendered[3]);
}

TEST_F (RenderToolTest, DoubleDashEndsTheOptions)
{
    const auto input = writeWav ("-take.wav", music (1, 4410));
    const auto out = folder.getChildFile ("out.wav");

    // Run from the folder, so that the name is given exactly as a user would type it.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The child process inherits the working directory, which lets "out.wav" and "-take.wav"
    // resolve inside the test folder. runRender contains no ASSERT, so the directory is always
    // restored on the next line.
    folder.setAsCurrentWorkingDirectory();
    // Without "--", "-take.wav" would be parsed as an option. The file was written with that exact
    // leading dash.
    const auto run = runRender ({ "-o", "out.wav", "--", "-take.wav" });
    previous.setAsCurrentWorkingDirectory();

    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (readWav (out).getNumSamples(), 4410);
}

// Output past full scale is clipped by integer formats: the user is told how much, and how to
// keep it; float keeps it and needs no warning.
TEST_F (RenderToolTest, ReportsClippingForIntegerOutput)
{
    const auto input = writeWav ("loud.wav", music (2, 22050));
    for (const char* bits : { "16", "24", "32" })
    {
        const auto out = folder.getChildFile (juce::String ("loud") + bits + ".wav");
        // These settings push the output past full scale. The 32-bit branch expects a peak above
        // 1.5, so 16 and 24 bits must clip it to at most 1.0 and name "--bits 32" as the way to
        // keep it.
        const auto result = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--bits", bits,
                                         "--set", "knob7=100", "--set", "knob10=12" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // getMagnitude over samples 0 to 22049 takes the largest absolute sample across all
        // channels.
        const auto peak = readWav (out).getMagnitude (0, 22050);
        if (juce::String (bits) == "32")
        {
            EXPECT_GT (peak, 1.5f);
            EXPECT_FALSE (result.output.contains ("clipped")) << result.output;
        }
        else
        {
            EXPECT_LE (peak, 1.0f);
            EXPECT_TRUE (result.output.contains ("samples clipped (peak +")) << result.output;
            EXPECT_TRUE (result.output.contains ("--bits 32")) << result.output;
        }
    }
}

// Samples near the largest float overflow the filters; the chain clears them, so the file gets
// finite samples and the summary never reports a non-finite output.
TEST_F (RenderToolTest, ExtremeInputStillWritesFiniteSamples)
{
    // The input alternates ±3.0e38, close to the largest float (about 3.4e38). It is written as
    // float WAV so the values reach the renderer unclipped.
    const auto extreme = makeSignal (1, 4410, [] (int, int i) { return i % 2 == 0 ? 3.0e38f : -3.0e38f; });
    const auto input = folder.getChildFile ("extreme.wav");
    const auto output = folder.getChildFile ("out.wav");
    ASSERT_TRUE (writeSound (input, SF_FORMAT_WAV | SF_FORMAT_FLOAT, extreme));
    // The chain is run both without oversampling and at 8 times, so each path has to clear the
    // overflow.
    for (const auto* os : { "1", "8" })
    {
        const auto result = runRender ({ input.getFullPathName(), "-o", output.getFullPathName(), "--set", "knob10=12",
                                         "--set", "knob7=100", "--set", juce::String ("os=") + os });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_FALSE (result.output.contains ("non-finite")) << result.output;

        const auto written = readSound (output);
        ASSERT_EQ (written.audio.getNumSamples(), 4410);
        for (int i = 0; i < written.audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (written.audio.getSample (0, i))) << "os " << os << ", sample " << i;
    }
}

// A preset is a state blob: rendering with it equals rendering with the same values set.
TEST_F (RenderToolTest, SavedPresetRendersLikeTheSameSettings)
{
    const auto preset = folder.getChildFile ("Glue.zez");
    {
        // The harness is scoped so the processor is destroyed once the preset is saved, before any
        // render reads the file.
        ProcessorHarness h;
        h.set ("knob6", 16.0f);
        // Byte-equality with the --set render at 752 means the test expects os 1 here to render
        // like "os=2x", and comp power 1 like "on".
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
    // 22050 frames × 2 channels × 4 bytes of float is 176400 bytes. A larger file shows the whole
    // render was written, so the equality below is not between two empty or truncated files.
    EXPECT_GT (a.getSize(), 22050u * 8u);
    EXPECT_EQ (a, b);
}

// With no input the renderer uses a built-in demo. It must be stereo, longer than 48000 samples,
// audible (peak above 0.1) and not past full scale.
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

// The version is the project's, alone on one line, and asking for it renders nothing.
TEST_F (RenderToolTest, VersionIsTheProjectsAndRendersNothing)
{
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // Running in the empty test folder means any file created in the working directory would show
    // up in the count at 784.
    folder.setAsCurrentWorkingDirectory();
    const auto result = runRender ({ "--version" });
    previous.setAsCurrentWorkingDirectory();

    ASSERT_EQ (result.exitCode, 0) << result.output;
    // This is an exact comparison, including the single trailing newline, so no banner or summary
    // may be printed with the version.
    EXPECT_EQ (result.output, juce::String ("brevane-render ") + BREVANE_PROJECT_VERSION + "\n");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
} // namespace
