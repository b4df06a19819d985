#include "SoundFileReader.h"

#include "SystemError.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A data chunk size of all ones (or zero) is what streaming writers put when they cannot know
// the length; it promises nothing.
constexpr juce::uint32 unknownChunkSize = 0xffffffffu;

// The first bytes of a file, for saying what was found when libsndfile finds nothing it knows.
juce::String describeStart (int descriptor)
{
    char bytes[4] {};
    const auto n = ::pread (descriptor, bytes, sizeof (bytes), 0);
    if (n <= 0)
        return "the file is empty";

    juce::String text;
    for (int i = 0; i < n; ++i)
        text << (bytes[i] >= 32 && bytes[i] < 127 ? juce::String::charToString (bytes[i])
                                                   : "\\x" + juce::String::toHexString (static_cast<unsigned char> (bytes[i])).paddedLeft ('0', 2));
    return "the file starts with \"" + text + "\"";
}

juce::String withoutFinalFullStop (juce::String text)
{
    text = text.trim();
    return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
}

int bytesPerSample (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0; // compressed: the data's size does not give the frame count
    }
}
} // namespace

std::unique_ptr<SoundFileReader> SoundFileReader::open (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();

    // Non-blocking, so that a FIFO given as input is refused instead of waited on.
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        error = errno == ENOENT ? "input file not found: " + path : "cannot open " + path + ": " + describeSystemError (errno);
        return {};
    }

    struct stat status {};
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        error = S_ISDIR (status.st_mode) ? "input is a folder: " + path
                                          : "input is not a regular file (a device, FIFO or socket): " + path;
        ::close (descriptor);
        return {};
    }
    ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);

    const auto start = describeStart (descriptor);
    SF_INFO info {};
    auto* sound = sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE);
    if (sound == nullptr)
    {
        const auto reason = withoutFinalFullStop (sf_strerror (nullptr));
        error = "cannot read " + path + ": " + reason.substring (0, 1).toLowerCase() + reason.substring (1) + " (" + start + ")";
        ::close (descriptor);
        return {};
    }

    return std::unique_ptr<SoundFileReader> (new SoundFileReader (sound, info, descriptor, { status.st_dev, status.st_ino }));
}

SoundFileReader::SoundFileReader (SNDFILE* fileToUse, const SF_INFO& infoToUse, int descriptorToUse, FileIdentity identityToUse)
    : file (fileToUse), info (infoToUse), descriptor (descriptorToUse), identity (identityToUse)
{
    declaredFrames = findDeclaredFrames();
}

SoundFileReader::~SoundFileReader()
{
    sf_close (file);
    ::close (descriptor);
}

// libsndfile trims a length that runs past the end of the file to what is there. The data
// chunk still holds what the header promised, which is what the user should be told about.
juce::int64 SoundFileReader::findDeclaredFrames() const
{
    const auto reported = getExpectedFrames();
    const auto frameBytes = bytesPerSample (info.format) * info.channels;

    const char* chunkId = nullptr;
    juce::int64 chunkHeaderBytes = 0; // bytes of the chunk that come before the samples
    switch (info.format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX: chunkId = "data"; break;
        case SF_FORMAT_AIFF: chunkId = "SSND"; chunkHeaderBytes = 8; break;
        case SF_FORMAT_CAF: chunkId = "data"; chunkHeaderBytes = 4; break;
        default: break;
    }

    if (chunkId == nullptr || frameBytes == 0)
        return reported;

    SF_CHUNK_INFO wanted {};
    std::strncpy (wanted.id, chunkId, sizeof (wanted.id) - 1);
    wanted.id_size = 4;
    auto* iterator = sf_get_chunk_iterator (file, &wanted);
    SF_CHUNK_INFO found {};
    if (iterator == nullptr || sf_get_chunk_size (iterator, &found) != SF_ERR_NO_ERROR || found.datalen == 0
        || found.datalen == unknownChunkSize)
        return reported;

    const auto promised = (static_cast<juce::int64> (found.datalen) - chunkHeaderBytes) / frameBytes;
    return juce::jmax (reported, promised);
}

int SoundFileReader::read (juce::AudioBuffer<float>& buffer, int numFrames)
{
    numFrames = juce::jmin (numFrames, buffer.getNumSamples());
    const auto channels = info.channels;
    interleaved.resize (static_cast<size_t> (numFrames * channels));

    const auto n = static_cast<int> (sf_readf_float (file, interleaved.data(), numFrames));
    if (n <= 0)
        return 0;

    for (int c = 0; c < juce::jmin (channels, buffer.getNumChannels()); ++c)
    {
        auto* destination = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            destination[i] = interleaved[static_cast<size_t> (i * channels + c)];
    }

    framesRead += n;
    return n;
}

juce::String SoundFileReader::getReadError() const
{
    return sf_error (file) == SF_ERR_NO_ERROR ? juce::String() : withoutFinalFullStop (sf_strerror (file));
}
