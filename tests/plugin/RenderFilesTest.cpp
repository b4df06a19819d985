// brevane-render on the files users have: every format libsndfile reads, files shorter than
// their headers say, and outputs in the format their extension names.
#include "ProcessorHarness.h"
#include "RenderToolHarness.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#include <sys/resource.h>

namespace
{
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* addressSpaceLimit = "true";
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
constexpr const char* addressSpaceLimit = "true";
 #else
constexpr const char* addressSpaceLimit = "ulimit -v 1000000";
 #endif
#else
constexpr const char* addressSpaceLimit = "ulimit -v 1000000";
#endif

class RenderFilesTest : public RenderToolFixture
{
protected:
    // Renders fully dry without oversampling, where the output should equal the input.
    RenderResult renderDry (const juce::File& input, const juce::File& output, juce::StringArray extra = {})
    {
        juce::StringArray args { input.getFullPathName(), "-o", output.getFullPathName(), "--set", "knob7=100", "--set", "os=1" };
        args.addArray (extra);
        return runRender (args);
    }

    // Bytes by hand: a canonical 16-bit stereo WAV header whose sizes say what the caller wants.
    juce::File writeWavHeader (const juce::String& name, juce::uint32 riffSize, juce::uint32 dataSize, int dataBytesPresent)
    {
        juce::MemoryOutputStream bytes;
        bytes.write ("RIFF", 4);
        bytes.writeInt (static_cast<int> (riffSize));
        bytes.write ("WAVEfmt ", 8);
        bytes.writeInt (16);
        bytes.writeShort (1);     // PCM
        bytes.writeShort (2);     // channels
        bytes.writeInt (44100);
        bytes.writeInt (44100 * 4);
        bytes.writeShort (4);
        bytes.writeShort (16);
        bytes.write ("data", 4);
        bytes.writeInt (static_cast<int> (dataSize));
        for (int i = 0; i < dataBytesPresent / 2; ++i)
            bytes.writeShort (static_cast<short> (8000 * ((i / 50) % 2 == 0 ? 1 : -1)));
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getDataSize());
        return file;
    }
};

const auto tone = [] (int channels, int length) { return toneBursts (channels, length); };

TEST_F (RenderFilesTest, ReadsEveryFormatLibsndfileReads)
{
    struct Case { const char* name; int format; float tolerance; };
    const Case cases[] = {
        { "pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1.0e-2f },
        { "pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0e-4f },
        { "double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1.0e-6f },
        { "extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 1.0e-6f },
        { "big.rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 1.0e-6f },
        { "sony.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_32, 1.0e-6f },
        { "apple.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1.0e-4f },
        { "float.aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1.0e-6f },
        { "lossless.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1.0e-6f },
        { "core.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 1.0e-6f },
        { "lossy.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, -1.0f },
        { "speech.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, -1.0f },
    };

    for (const auto& c : cases)
    {
        // Opus runs at 48 kHz only.
        const int fileRate = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? 48000 : 44100;
        const auto source = tone (2, 9600);
        const auto input = folder.getChildFile (c.name);
        ASSERT_TRUE (writeSound (input, c.format, source, fileRate)) << c.name;
        const auto original = readSound (input);

        const auto out = folder.getChildFile (juce::String (c.name) + "-out.wav");
        const auto result = renderDry (input, out);
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;

        const auto rendered = readSound (out);
        EXPECT_EQ (rendered.sampleRate, fileRate) << c.name;
        ASSERT_EQ (rendered.audio.getNumSamples(), original.audio.getNumSamples()) << c.name;
        EXPECT_GT (rendered.audio.getMagnitude (0, rendered.audio.getNumSamples()), 0.5f) << c.name;
        // Dry and at 1x the file comes out as it went in, from its first sample.
        if (c.tolerance > 0.0f)
        {
            EXPECT_LT (largestDifference (rendered.audio, original.audio, original.audio.getNumSamples()), c.tolerance) << c.name;
        }
    }
}

TEST_F (RenderFilesTest, WritesTheFormatTheExtensionNames)
{
    const auto input = folder.getChildFile ("in.wav");
    ASSERT_TRUE (writeSound (input, SF_FORMAT_WAV | SF_FORMAT_PCM_24, tone (2, 8000)));

    struct Case { const char* name; const char* bits; int format; };
    const Case cases[] = {
        { "out.wav", "", SF_FORMAT_WAV | SF_FORMAT_FLOAT },
        { "out16.wav", "16", SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { "out.aiff", "24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 },
        { "OUT.AIF", "16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 },
        { "out.flac", "", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
        { "out16.flac", "16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16 },
        { "out.w64", "", SF_FORMAT_W64 | SF_FORMAT_FLOAT },
        { "out.rf64", "24", SF_FORMAT_RF64 | SF_FORMAT_PCM_24 },
        { "out.caf", "", SF_FORMAT_CAF | SF_FORMAT_FLOAT },
        { "out.ogg", "", SF_FORMAT_OGG | SF_FORMAT_VORBIS },
    };

    for (const auto& c : cases)
    {
        const auto out = folder.getChildFile (c.name);
        juce::StringArray extra;
        if (juce::String (c.bits).isNotEmpty())
            extra.addArray ({ "--bits", c.bits });
        const auto result = renderDry (input, out, extra);
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
        const auto rendered = readSound (out);
        EXPECT_EQ (rendered.format, c.format) << c.name;
        EXPECT_EQ (rendered.audio.getNumSamples(), 8000) << c.name;
        EXPECT_GT (rendered.audio.getMagnitude (0, rendered.audio.getNumSamples()), 0.5f) << c.name;
    }
}

// What is there is rendered; what the header promised beyond it is reported, not allocated.
TEST_F (RenderFilesTest, FilesShorterThanTheirHeadersRenderWhatIsThere)
{
    const auto truncatedFlac = folder.getChildFile ("cut.flac");
    ASSERT_TRUE (writeSound (truncatedFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, tone (2, 44100)));
    ASSERT_EQ (truncate (truncatedFlac.getFullPathName().toRawUTF8(), truncatedFlac.getSize() / 2), 0);

    // 1000 frames of four bytes with nothing after them: 400 bytes fewer leave 900.
    const auto cutShort = [this] (const char* name, int format)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeSound (file, format, tone (2, 1000)));
        EXPECT_EQ (truncate (file.getFullPathName().toRawUTF8(), file.getSize() - 400), 0);
        return file;
    };
    const auto truncatedAiff = cutShort ("cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    const auto truncatedW64 = cutShort ("cut.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16);
    const auto truncatedRf64 = cutShort ("cut.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16);

    // An Ogg stream has no length in its header; a cut one lacks the page that ends it.
    const auto truncatedOpus = folder.getChildFile ("cut.opus");
    ASSERT_TRUE (writeSound (truncatedOpus, SF_FORMAT_OGG | SF_FORMAT_OPUS, tone (2, 48000), 48000));
    ASSERT_EQ (truncate (truncatedOpus.getFullPathName().toRawUTF8(), truncatedOpus.getSize() / 2), 0);

    struct Case { juce::File input; int frames; const char* missing; };
    const Case cases[] = {
        // 44 bytes that declare 4 GB of data.
        { writeWavHeader ("empty-4gb.wav", 0xfffffff0u, 0xffffff00u, 0), 0, "1073741760 samples" },
        { writeWavHeader ("short-4gb.wav", 0xfffffff0u, 0xffffff00u, 400), 100, "1073741660 samples" },
        { writeWavHeader ("cut.wav", 36 + 4000, 4000, 1600), 400, "600 samples" },
        { truncatedAiff, 900, "100 samples" },
        { truncatedW64, 900, "100 samples" },
        { truncatedRf64, 900, "100 samples" },
        { truncatedFlac, -1, "missing" },
        { truncatedOpus, -1, "cut short" },
    };

    for (const auto& c : cases)
    {
        const auto out = folder.getChildFile (c.input.getFileName() + "-out.wav");
        // Little address space: a renderer that believed the header would run out at once.
        // AddressSanitizer reserves terabytes of shadow memory, so its build runs unlimited.
        const auto result = runCommand ({ "/bin/sh", "-c", juce::String (addressSpaceLimit) + " && exec \"$@\"", "render",
                                         BREVANE_RENDER_PATH, c.input.getFullPathName(), "-o", out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << c.input.getFileName() << ": " << result.output;
        EXPECT_TRUE (result.output.contains (c.missing)) << result.output;
        EXPECT_TRUE (result.output.contains ("missing")) << result.output;
        const auto rendered = readSound (out);
        ASSERT_NE (rendered.format, 0) << c.input.getFileName();
        if (c.frames >= 0)
            EXPECT_EQ (rendered.audio.getNumSamples(), c.frames) << c.input.getFileName();
        else
            EXPECT_GT (rendered.audio.getNumSamples(), 0) << c.input.getFileName();
    }
}

// Chained Ogg files (recordings joined end to end) are rendered to their last stream; a FLAC
// stream is rendered past the length its header gives, with a warning.
TEST_F (RenderFilesTest, RendersAllTheAudioAFileHolds)
{
    const auto join = [this] (const char* name, std::initializer_list<std::pair<int, juce::AudioBuffer<float>>> links, int format, int fileRate)
    {
        juce::MemoryBlock bytes;
        for (const auto& [number, audio] : links)
        {
            const auto link = folder.getChildFile (juce::String (name) + "-" + juce::String (number));
            EXPECT_TRUE (writeSound (link, format, audio, fileRate));
            juce::MemoryBlock linkBytes;
            link.loadFileAsData (linkBytes);
            bytes.append (linkBytes.getData(), linkBytes.getSize());
        }
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };
    const auto opus = SF_FORMAT_OGG | SF_FORMAT_OPUS;
    const auto vorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

    // A FLAC file whose STREAMINFO says 1 sample: the 36-bit total ends the first 26 bytes.
    const auto oneSampleFlac = folder.getChildFile ("one.flac");
    ASSERT_TRUE (writeSound (oneSampleFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, tone (2, 44100)));
    juce::MemoryBlock flacBytes;
    ASSERT_TRUE (oneSampleFlac.loadFileAsData (flacBytes));
    const auto sizeBits = static_cast<unsigned char> (static_cast<const unsigned char*> (flacBytes.getData())[21] & 0xf0);
    ASSERT_TRUE (patchFile (oneSampleFlac, 21, { sizeBits, 0, 0, 0, 1 }));

    struct Case { juce::File input; int frames; const char* warning; };
    const Case cases[] = {
        { join ("chained.opus", { { 1, tone (2, 48000) }, { 2, tone (2, 24000) } }, opus, 48000), 72000, nullptr },
        { join ("three.ogg", { { 1, tone (2, 44100) }, { 2, tone (2, 22050) }, { 3, tone (2, 4410) } }, vorbis, 44100), 70560, nullptr },
        { join ("mono-after-stereo.ogg", { { 1, tone (2, 22050) }, { 2, tone (1, 22050) } }, vorbis, 44100), 22050, "unlike the first" },
        { oneSampleFlac, 44100, "header says 1 sample but it holds 44100" },
    };

    for (const auto& c : cases)
    {
        const auto out = folder.getChildFile (c.input.getFileName() + "-out.wav");
        const auto result = renderDry (c.input, out);
        ASSERT_EQ (result.exitCode, 0) << c.input.getFileName() << ": " << result.output;
        const auto rendered = readSound (out).audio;
        EXPECT_EQ (rendered.getNumSamples(), c.frames) << c.input.getFileName();
        if (c.warning != nullptr)
            EXPECT_TRUE (result.output.contains (c.warning)) << result.output;
        else
            EXPECT_FALSE (result.output.contains ("warning")) << result.output;
        // The last stream's audio is there, not silence.
        EXPECT_GT (rendered.getMagnitude (0, juce::jmax (0, c.frames - 2000), juce::jmin (1000, c.frames)), 0.1f) << c.input.getFileName();
    }
}

// A 4 GB AIFF is refused before anything is rendered, naming the formats that hold it; what
// decides it is the length the input's header promises (the FLAC here says 600 million samples
// but holds 1000).
TEST_F (RenderFilesTest, RefusesAnAiffThatWouldPassFourGigabytes)
{
    const auto input = folder.getChildFile ("long.flac");
    ASSERT_TRUE (writeSound (input, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, tone (2, 1000)));
    juce::MemoryBlock flacBytes;
    ASSERT_TRUE (input.loadFileAsData (flacBytes));
    const auto sizeBits = static_cast<unsigned char> (static_cast<const unsigned char*> (flacBytes.getData())[21] & 0xf0);
    ASSERT_TRUE (patchFile (input, 21, { sizeBits, 0x23, 0xc3, 0x46, 0x00 })); // 600,000,000

    const auto aiff = folder.getChildFile ("long.aiff");
    auto result = runRender ({ input.getFullPathName(), "-o", aiff.getFullPathName() });
    EXPECT_NE (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains (".rf64, .w64 or .caf")) << result.output;
    EXPECT_FALSE (aiff.exists());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "only the input";

    const auto caf = folder.getChildFile ("long.caf");
    result = runRender ({ input.getFullPathName(), "-o", caf.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (readSound (caf).audio.getNumSamples(), 1000);
    EXPECT_TRUE (result.output.contains ("599999000 samples")) << result.output;
}

// A header may claim any sample rate; the silence played before the file stays short, so the
// render ends at once (the harness's time limit, not an assertion, catches one that does not).
TEST_F (RenderFilesTest, AnAbsurdSampleRateRendersPromptly)
{
    const auto input = writeWavHeader ("fast.wav", 36 + 4000, 4000, 4000);
    ASSERT_TRUE (patchFile (input, 24, { 0xff, 0xff, 0xff, 0x7f })); // 2,147,483,647 Hz
    const auto out = folder.getChildFile ("fast-out.wav");
    const auto result = runRenderBytes ({ input.getFullPathName().toStdString(), "-o", out.getFullPathName().toStdString(),
                                          "--set", "os=8" },
                                        folder.getChildFile ("log"), std::chrono::seconds (20));
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (readSound (out).audio.getNumSamples(), 1000);
}

// Equal renders give equal files: nothing in them records when they were made (libsndfile puts
// the time into the PEAK chunk of floating-point RF64 files).
TEST_F (RenderFilesTest, EqualRendersGiveEqualFiles)
{
    const auto input = folder.getChildFile ("in.wav");
    ASSERT_TRUE (writeSound (input, SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone (2, 4410)));
    for (const char* name : { "out.rf64", "out.wav" })
    {
        juce::MemoryBlock renders[2];
        for (int i = 0; i < 2; ++i)
        {
            // The time is counted in seconds: the second render starts in another one.
            if (i == 1)
                juce::Thread::sleep (1100);
            const auto out = folder.getChildFile (name);
            const auto result = runRender ({ input.getFullPathName(), "-o", out.getFullPathName() });
            ASSERT_EQ (result.exitCode, 0) << result.output;
            ASSERT_TRUE (out.loadFileAsData (renders[i]));
        }
        EXPECT_EQ (renders[0], renders[1]) << name;
        const auto* bytes = static_cast<const char*> (renders[0].getData());
        const char peak[] = "PEAK";
        EXPECT_EQ (std::search (bytes, bytes + renders[0].getSize(), peak, peak + 4), bytes + renders[0].getSize()) << name;
    }
}

// A chunk of size zero before the data is legal, and the data after it is the file's.
TEST_F (RenderFilesTest, ReadsTheDataAfterAnEmptyChunk)
{
    juce::MemoryOutputStream bytes;
    const int frames = 44100;
    bytes.write ("RIFF", 4);
    bytes.writeInt (4 + 24 + 8 + 8 + frames * 2);
    bytes.write ("WAVEfmt ", 8);
    bytes.writeInt (16);
    bytes.writeShort (1);
    bytes.writeShort (1);
    bytes.writeInt (44100);
    bytes.writeInt (44100 * 2);
    bytes.writeShort (2);
    bytes.writeShort (16);
    bytes.write ("LIST", 4);
    bytes.writeInt (0);
    bytes.write ("data", 4);
    bytes.writeInt (frames * 2);
    for (int i = 0; i < frames; ++i)
        bytes.writeShort (static_cast<short> (16000.0 * std::sin (i * 0.05)));
    const auto input = folder.getChildFile ("list.wav");
    input.replaceWithData (bytes.getData(), bytes.getDataSize());

    const auto out = folder.getChildFile ("out.wav");
    const auto result = renderDry (input, out);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto rendered = readSound (out).audio;
    ASSERT_EQ (rendered.getNumSamples(), frames);
    EXPECT_NEAR (rendered.getMagnitude (0, frames), 16000.0f / 32768.0f, 1.0e-3f);
}

// The gain stages glide from silence after preparation, as a plug-in entering a live stream
// should; a file's first sample is nevertheless processed at the set gains.
TEST_F (RenderFilesTest, StartsWithoutAFadeIn)
{
    const auto steady = makeSignal (2, 4410, [] (int, int) { return 0.5f; });
    const auto input = folder.getChildFile ("steady.wav");
    ASSERT_TRUE (writeSound (input, SF_FORMAT_WAV | SF_FORMAT_FLOAT, steady));

    for (const char* os : { "1", "2", "8" })
    {
        const auto out = folder.getChildFile (juce::String ("os") + os + ".wav");
        const auto result = runRender ({ input.getFullPathName(), "-o", out.getFullPathName(), "--set", "knob7=100",
                                         "--set", juce::String ("os=") + os });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto rendered = readSound (out).audio;
        ASSERT_EQ (rendered.getNumSamples(), 4410);
        // The first millisecond, where a 20 ms fade would have been near silence. Without
        // oversampling the first sample is the file's; the oversamplers' filters smear the
        // step from the silence before the file over a few samples.
        for (int i = juce::String (os) == "1" ? 0 : 16; i < 44; ++i)
            EXPECT_NEAR (rendered.getSample (0, i), steady.getSample (0, i), 0.02f) << "os=" << os << " sample " << i;
    }
}
} // namespace
