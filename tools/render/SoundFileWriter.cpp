#include "SoundFileWriter.h"

#include <cstring>

#include <unistd.h>

namespace
{
// libsndfile's messages read "System error : No space left on device."; the useful part is
// after the colon, and it sits inside a sentence.
juce::String tidy (const char* message)
{
    auto text = juce::String (message).trim();
    if (text.startsWithIgnoreCase ("system error"))
        text = text.fromFirstOccurrenceOf (":", false, false).trim();
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

juce::uint32 littleEndian32 (const unsigned char* bytes)
{
    return static_cast<juce::uint32> (bytes[0]) | static_cast<juce::uint32> (bytes[1]) << 8
         | static_cast<juce::uint32> (bytes[2]) << 16 | static_cast<juce::uint32> (bytes[3]) << 24;
}
} // namespace

std::unique_ptr<SoundFileWriter> SoundFileWriter::open (int descriptor, const OutputFormat& format, int channels,
                                                        double sampleRate, juce::String& error)
{
    SF_INFO info {};
    info.channels = channels;
    info.samplerate = juce::roundToInt (sampleRate);
    info.format = format.format;

    if (sf_format_check (&info) == SF_FALSE)
    {
        error = format.name + " cannot hold " + juce::String (channels) + " channels at " + juce::String (info.samplerate) + " Hz";
        return {};
    }

    auto* file = sf_open_fd (descriptor, SFM_WRITE, &info, SF_FALSE);
    if (file == nullptr)
    {
        error = tidy (sf_strerror (nullptr));
        return {};
    }

    // Integer samples beyond full scale are clipped rather than wrapped round.
    sf_command (file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The peak chunk carries the time of writing; without it equal renders give equal files.
    // libsndfile takes this for WAV, AIFF and CAF; RF64 gets its chunk blanked on closing.
    sf_command (file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (format.downgradeWhenSmall)
        sf_command (file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    return std::unique_ptr<SoundFileWriter> (new SoundFileWriter (file, descriptor, format, channels));
}

SoundFileWriter::SoundFileWriter (SNDFILE* fileToUse, int descriptorToUse, const OutputFormat& formatToUse, int channelsToUse)
    : file (fileToUse), descriptor (descriptorToUse), format (formatToUse), channels (channelsToUse)
{
}

SoundFileWriter::~SoundFileWriter()
{
    if (file != nullptr)
        sf_close (file);
}

juce::String SoundFileWriter::describeError() const
{
    return tidy (sf_strerror (file));
}

std::optional<juce::String> SoundFileWriter::write (const juce::AudioBuffer<float>& buffer, int start, int numFrames)
{
    // An input may hold more than its header said; its sizes must not wrap round.
    if (format.dataLimitBytes > 0)
    {
        const auto bytes = OutputFormat::dataBytes (framesWritten + numFrames, channels, format.bytesPerSample);
        if (! bytes || *bytes > format.dataLimitBytes)
            return "the input holds more than its header said, more than the 4 GB " + format.name
                   + " can hold; write .rf64, .w64 or .caf instead";
    }

    interleaved.resize (static_cast<size_t> (numFrames * channels));
    for (int c = 0; c < channels; ++c)
    {
        const auto* source = buffer.getReadPointer (c, start);
        for (int i = 0; i < numFrames; ++i)
            interleaved[static_cast<size_t> (i * channels + c)] = source[i];
    }

    if (sf_writef_float (file, interleaved.data(), numFrames) != numFrames)
        return describeError();
    framesWritten += numFrames;
    return {};
}

std::optional<juce::String> SoundFileWriter::close()
{
    const auto earlierError = sf_error (file) != SF_ERR_NO_ERROR ? std::optional<juce::String> (describeError()) : std::nullopt;
    const auto result = sf_close (file);
    file = nullptr;
    if (earlierError)
        return earlierError;
    if (result != 0)
        return tidy (sf_error_number (result));
    removeTimestampedPeakChunk();
    return {};
}

// libsndfile writes a PEAK chunk into every floating-point RF64 file, with the time of writing
// in it. It becomes a JUNK chunk of the same size, which readers skip, so that equal renders
// give equal files. A destination that cannot be read back (a device) is left as it is.
void SoundFileWriter::removeTimestampedPeakChunk()
{
    if ((format.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_RF64 || format.holdsIntegers)
        return;

    constexpr off_t headerBytes = 4096; // the chunks before the data
    unsigned char header[headerBytes] {};
    const auto n = ::pread (descriptor, header, sizeof (header), 0);
    if (n < 12 || (std::memcmp (header, "RF64", 4) != 0 && std::memcmp (header, "RIFF", 4) != 0))
        return;

    for (off_t chunk = 12; chunk + 8 <= n;)
    {
        const auto size = littleEndian32 (header + chunk + 4);
        if (std::memcmp (header + chunk, "data", 4) == 0 || chunk + 8 + static_cast<off_t> (size) > n)
            return;
        if (std::memcmp (header + chunk, "PEAK", 4) == 0)
        {
            std::memcpy (header + chunk, "JUNK", 4);
            std::memset (header + chunk + 8, 0, size);
            const auto written = ::pwrite (descriptor, header + chunk, 8 + size, chunk);
            juce::ignoreUnused (written); // the file stays a valid RF64 either way
            return;
        }
        chunk += 8 + static_cast<off_t> (size) + (size & 1);
    }
}
