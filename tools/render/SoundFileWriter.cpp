#include "SoundFileWriter.h"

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
    sf_command (file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (format.downgradeWhenSmall)
        sf_command (file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    return std::unique_ptr<SoundFileWriter> (new SoundFileWriter (file, channels));
}

SoundFileWriter::SoundFileWriter (SNDFILE* fileToUse, int channelsToUse) : file (fileToUse), channels (channelsToUse) {}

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
    interleaved.resize (static_cast<size_t> (numFrames * channels));
    for (int c = 0; c < channels; ++c)
    {
        const auto* source = buffer.getReadPointer (c, start);
        for (int i = 0; i < numFrames; ++i)
            interleaved[static_cast<size_t> (i * channels + c)] = source[i];
    }

    if (sf_writef_float (file, interleaved.data(), numFrames) != numFrames)
        return describeError();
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
    return {};
}
