#include "SoundFileReader.h"

#include "OggLinks.h"
#include "PathText.h"
#include "SystemError.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct SoundFileReader::Window
{
    Window (int descriptorToUse, juce::int64 startByte, juce::int64 endByte)
        : descriptor (descriptorToUse), start (startByte), end (endByte)
    {
    }

    int descriptor;
    juce::int64 start, end;
    juce::int64 position = 0;
    juce::int64 patchAt = -1; // where patch replaces the file's bytes, relative to start
    std::vector<unsigned char> patch;
};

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

juce::String tidy (const char* message)
{
    auto text = juce::String (message).trim();
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text.substring (0, 1).toLowerCase() + text.substring (1);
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

juce::uint64 littleEndian (const unsigned char* bytes, int count)
{
    juce::uint64 value = 0;
    for (int i = count; --i >= 0;)
        value = value << 8 | bytes[i];
    return value;
}

// libsndfile's access to a window of the file.
sf_count_t windowLength (void* user)
{
    const auto& w = *static_cast<SoundFileReader::Window*> (user);
    return w.end - w.start;
}

sf_count_t windowSeek (sf_count_t offset, int whence, void* user)
{
    auto& w = *static_cast<SoundFileReader::Window*> (user);
    const auto base = whence == SEEK_CUR ? w.position : whence == SEEK_END ? w.end - w.start : 0;
    w.position = juce::jmax<juce::int64> (0, base + offset);
    return w.position;
}

sf_count_t windowRead (void* destination, sf_count_t count, void* user)
{
    auto& w = *static_cast<SoundFileReader::Window*> (user);
    const auto wanted = juce::jmin<juce::int64> (count, juce::jmax<juce::int64> (0, w.end - w.start - w.position));
    auto* bytes = static_cast<unsigned char*> (destination);
    juce::int64 got = 0;
    while (got < wanted)
    {
        const auto n = ::pread (w.descriptor, bytes + got, static_cast<size_t> (wanted - got), w.start + w.position + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }

    for (size_t i = 0; i < w.patch.size(); ++i)
    {
        const auto at = w.patchAt + static_cast<juce::int64> (i) - w.position;
        if (at >= 0 && at < got)
            bytes[at] = w.patch[i];
    }
    w.position += got;
    return got;
}

sf_count_t windowWrite (const void*, sf_count_t, void*) { return 0; }

sf_count_t windowTell (void* user) { return static_cast<SoundFileReader::Window*> (user)->position; }

SF_VIRTUAL_IO windowAccess { windowLength, windowSeek, windowRead, windowWrite, windowTell };

// A native FLAC file's STREAMINFO: where its 36-bit total of samples sits, and the total.
struct FlacLength
{
    juce::int64 offset; // of the byte holding the total's top four bits
    juce::int64 frames; // 0: the encoder did not know
};

std::optional<FlacLength> findFlacLength (int descriptor)
{
    unsigned char bytes[10] {};
    juce::int64 start = 0;
    // An ID3v2 tag may come first: ten bytes of header, then a size in 7-bit bytes.
    if (::pread (descriptor, bytes, sizeof (bytes), 0) == sizeof (bytes) && std::memcmp (bytes, "ID3", 3) == 0)
        start = 10 + ((bytes[6] & 0x7f) << 21 | (bytes[7] & 0x7f) << 14 | (bytes[8] & 0x7f) << 7 | (bytes[9] & 0x7f));

    unsigned char header[26] {}; // "fLaC", a block header, STREAMINFO's first eighteen bytes
    if (::pread (descriptor, header, sizeof (header), start) != sizeof (header) || std::memcmp (header, "fLaC", 4) != 0
        || (header[4] & 0x7f) != 0)
        return {};

    const auto frames = static_cast<juce::int64> (header[21] & 0x0f) << 32 | static_cast<juce::int64> (header[22]) << 24
                      | header[23] << 16 | header[24] << 8 | header[25];
    return FlacLength { start + 21, frames };
}

// The data chunk's size in a Sony Wave64 file, whose chunks are named by GUIDs and sized in
// 64 bits, counting their 24-byte header.
juce::int64 findW64DataBytes (int descriptor)
{
    constexpr int maxChunks = 64;
    juce::int64 chunk = 40; // after the riff and wave GUIDs and the file's size
    for (int i = 0; i < maxChunks; ++i)
    {
        unsigned char header[24] {};
        if (::pread (descriptor, header, sizeof (header), chunk) != sizeof (header))
            return -1;
        const auto size = static_cast<juce::int64> (littleEndian (header + 16, 8));
        if (size < 24)
            return -1;
        if (std::memcmp (header, "data", 4) == 0)
            return size - 24;
        chunk += (size + 7) & ~static_cast<juce::int64> (7);
    }
    return -1;
}
} // namespace

std::unique_ptr<SoundFileReader> SoundFileReader::open (const std::string& path, juce::String& error)
{
    const auto shownPath = describePath (path);

    // Non-blocking, so that a FIFO given as input is refused instead of waited on.
    const int descriptor = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        error = errno == ENOENT ? "input file not found: " + shownPath : "cannot open " + shownPath + ": " + describeSystemError (errno);
        return {};
    }

    struct stat status {};
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        error = S_ISDIR (status.st_mode) ? "input is a folder: " + shownPath
                                          : "input is not a regular file (a device, FIFO or socket): " + shownPath;
        ::close (descriptor);
        return {};
    }
    ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);

    std::unique_ptr<SoundFileReader> reader (new SoundFileReader (descriptor, { status.st_dev, status.st_ino }));
    const juce::int64 fileSize = status.st_size;

    char magic[4] {};
    const bool ogg = ::pread (descriptor, magic, sizeof (magic), 0) == sizeof (magic) && std::memcmp (magic, "OggS", 4) == 0;
    if (ogg)
    {
        const auto found = OggLinks::find (descriptor, fileSize);
        reader->links = found.ranges;
        reader->cutShort = ! found.endsCleanly;
        if (found.tooManyLinks)
            reader->readError = "it joins more than " + juce::String (static_cast<juce::int64> (OggLinks::maxLinks))
                                + " streams; rendered the first " + juce::String (static_cast<juce::int64> (OggLinks::maxLinks));
    }
    else
    {
        reader->links = { { 0, fileSize } };
    }

    // libsndfile reads a FLAC stream no further than the length in its header. The length is
    // shown to it as unknown, so that everything is read, and kept as the header's promise.
    const auto flac = findFlacLength (descriptor);
    if (flac)
        reader->flacLengthOffset = flac->offset;

    if (const auto failure = reader->openLink (0); failure.isNotEmpty())
    {
        error = "cannot read " + shownPath + ": " + failure + " (" + describeStart (descriptor) + ")";
        return {};
    }

    if (flac)
    {
        reader->declaredFrames = reader->expectedFrames = flac->frames > 0 ? flac->frames : -1;
    }
    else if (reader->links.size() > 1)
    {
        // Every link's own length, as far as the links match the first.
        juce::int64 total = 0;
        for (const auto& [start, end] : reader->links)
        {
            Window w (descriptor, start, end);
            SF_INFO linkInfo {};
            auto* link = sf_open_virtual (&windowAccess, SFM_READ, &linkInfo, &w);
            if (link == nullptr)
                break;
            sf_close (link);
            if (linkInfo.channels != reader->info.channels || linkInfo.samplerate != reader->info.samplerate
                || linkInfo.frames == SF_COUNT_MAX)
                break;
            total += linkInfo.frames;
        }
        reader->declaredFrames = reader->expectedFrames = total;
    }
    else
    {
        reader->expectedFrames = reader->info.frames == SF_COUNT_MAX ? -1 : static_cast<juce::int64> (reader->info.frames);
        reader->declaredFrames = reader->findDeclaredFrames (reader->expectedFrames);
    }

    return reader;
}

SoundFileReader::SoundFileReader (int descriptorToUse, FileIdentity identityToUse)
    : descriptor (descriptorToUse), identity (identityToUse)
{
}

SoundFileReader::~SoundFileReader()
{
    if (file != nullptr)
        sf_close (file);
    ::close (descriptor);
}

// Opens link index of the file (the whole file unless it is a chained Ogg). Returns why not.
juce::String SoundFileReader::openLink (size_t index)
{
    if (file != nullptr)
        sf_close (file);
    file = nullptr;

    window = std::make_unique<Window> (descriptor, links[index].first, links[index].second);
    if (index == 0 && flacLengthOffset >= 0)
    {
        // The byte's top four bits are the sample size's; the 36 bits after them, the length.
        unsigned char top = 0;
        const auto got = ::pread (descriptor, &top, 1, flacLengthOffset);
        window->patchAt = flacLengthOffset;
        window->patch = { static_cast<unsigned char> (got == 1 ? top & 0xf0 : 0), 0, 0, 0, 0 };
    }

    SF_INFO linkInfo {};
    file = sf_open_virtual (&windowAccess, SFM_READ, &linkInfo, window.get());
    if (file == nullptr)
        return tidy (sf_strerror (nullptr));

    currentLink = index;
    if (index == 0)
    {
        info = linkInfo;
        return {};
    }

    if (linkInfo.channels != info.channels || linkInfo.samplerate != info.samplerate)
        return "its stream number " + juce::String (index + 1) + " has " + juce::String (linkInfo.channels)
               + (linkInfo.channels == 1 ? " channel" : " channels") + " at " + juce::String (linkInfo.samplerate)
               + " Hz, unlike the first; rendered the streams before it";
    return {};
}

// libsndfile trims a length that runs past the end of the file to what is there. The header
// still holds what it promised, which is what the user should be told about.
juce::int64 SoundFileReader::findDeclaredFrames (juce::int64 reported) const
{
    const auto frameBytes = bytesPerSample (info.format) * info.channels;
    if (frameBytes == 0)
        return reported;

    const char* chunkId = nullptr;
    juce::int64 chunkHeaderBytes = 0; // bytes of the chunk that come before the samples
    switch (info.format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX: chunkId = "data"; break;
        case SF_FORMAT_RF64: chunkId = "ds64"; break;
        case SF_FORMAT_AIFF: chunkId = "SSND"; chunkHeaderBytes = 8; break;
        case SF_FORMAT_CAF: chunkId = "data"; chunkHeaderBytes = 4; break;
        case SF_FORMAT_W64:
        {
            const auto bytes = findW64DataBytes (descriptor);
            return bytes < 0 ? reported : juce::jmax (reported, bytes / frameBytes);
        }
        default: return reported;
    }

    SF_CHUNK_INFO wanted {};
    std::strncpy (wanted.id, chunkId, sizeof (wanted.id) - 1);
    wanted.id_size = 4;
    auto* iterator = sf_get_chunk_iterator (file, &wanted);
    SF_CHUNK_INFO found {};
    if (iterator == nullptr || sf_get_chunk_size (iterator, &found) != SF_ERR_NO_ERROR || found.datalen == 0
        || found.datalen == unknownChunkSize)
        return reported;

    juce::int64 dataBytes = static_cast<juce::int64> (found.datalen) - chunkHeaderBytes;
    if (std::strcmp (chunkId, "ds64") == 0)
    {
        // The RIFF size, the data size and the sample count, 64 bits each.
        unsigned char ds64[24] {};
        found.data = ds64;
        found.datalen = sizeof (ds64);
        if (sf_get_chunk_data (iterator, &found) != SF_ERR_NO_ERROR)
            return reported;
        dataBytes = static_cast<juce::int64> (littleEndian (ds64 + 8, 8) & 0x7fffffffffffffffULL);
    }
    return juce::jmax (reported, dataBytes / frameBytes);
}

int SoundFileReader::read (juce::AudioBuffer<float>& buffer, int numFrames)
{
    numFrames = juce::jmin (numFrames, buffer.getNumSamples());
    const auto channels = info.channels;
    interleaved.resize (static_cast<size_t> (numFrames * channels));

    int n = 0;
    while (file != nullptr && (n = static_cast<int> (sf_readf_float (file, interleaved.data(), numFrames))) <= 0)
    {
        if (sf_error (file) != SF_ERR_NO_ERROR)
        {
            readError = tidy (sf_strerror (file));
            return 0;
        }
        if (currentLink + 1 >= links.size())
            return 0;
        if (const auto failure = openLink (currentLink + 1); failure.isNotEmpty())
        {
            readError = failure;
            if (file != nullptr)
                sf_close (file);
            file = nullptr;
            return 0;
        }
    }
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
