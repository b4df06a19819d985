/*
 * Chooses how an output is written from its file name: the extension is looked up in a fixed table
 * of libsndfile containers, the sample type comes from the requested bits or the container's
 * default, and the result records the name, sample size and whether samples are integers. WAV and
 * AIFF carry 32-bit sizes, so a WAV whose length could pass the limit becomes RF64 marked for
 * downgrading, a known AIFF length past it is refused, and otherwise both get a data limit. Ogg
 * takes Vorbis and no bits.
 */
#include "OutputFormat.h"

#include <sndfile.h>

namespace
{
// RIFF and AIFF sizes are 32-bit; keep clear of the limit by more than any header needs.
constexpr juce::int64 sizeLimitBytes = 0xffffffffLL - 1024 * 1024;

struct Container
{
    const char* extension;
    int type;
    const char* name;
    bool holdsFloat;
};

// Only FLAC cannot hold float samples; "aif" and "aiff" both name AIFF.
constexpr Container containers[] = {
    { "wav", SF_FORMAT_WAV, "WAV", true },    { "aiff", SF_FORMAT_AIFF, "AIFF", true },
    { "aif", SF_FORMAT_AIFF, "AIFF", true },  { "flac", SF_FORMAT_FLAC, "FLAC", false },
    { "w64", SF_FORMAT_W64, "W64", true },    { "rf64", SF_FORMAT_RF64, "RF64", true },
    { "caf", SF_FORMAT_CAF, "CAF", true },    { "ogg", SF_FORMAT_OGG, "Ogg Vorbis", true },
};

int sampleType (int bits)
{
    // Any other value, 32 included, gives 32-bit float.
    return bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
}

// Whether a length would pass a 32-bit container's limit; an unknown length might.
bool couldPassSizeLimit (juce::int64 frames, int channels, int bytesPerSample)
{
    if (frames < 0)
        return true;
    const auto bytes = OutputFormat::dataBytes (frames, channels, bytesPerSample);
    // A product that overflows 63 bits counts as passing the limit.
    return ! bytes || *bytes > sizeLimitBytes;
}
} // namespace

juce::String OutputFormat::writableExtensions()
{
    juce::StringArray names;
    for (const auto& c : containers)
        names.add ("." + juce::String (c.extension));
    return names.joinIntoString (", ");
}

std::optional<juce::int64> OutputFormat::dataBytes (juce::int64 frames, int channels, int bytesPerSample)
{
    juce::int64 samples = 0, bytes = 0;
    // __builtin_mul_overflow returns true when the product does not fit; 10 frames of 2 channels
    // at 3 bytes give 60 bytes.
    if (frames < 0 || __builtin_mul_overflow (frames, static_cast<juce::int64> (channels), &samples)
        || __builtin_mul_overflow (samples, static_cast<juce::int64> (bytesPerSample), &bytes))
        return {};
    return bytes;
}

std::optional<juce::String> OutputFormat::choose (const juce::String& fileName, std::optional<int> bits, int channels,
                                                  juce::int64 frames, OutputFormat& result)
{
    // A name without an extension, such as /dev/null, gets WAV.
    const auto extension = fileName.containsChar ('.') ? fileName.fromLastOccurrenceOf (".", false, false).toLowerCase()
                                                       : juce::String ("wav");
    const Container* container = nullptr;
    for (const auto& c : containers)
        if (extension == c.extension)
            container = &c;

    if (container == nullptr)
        return "cannot write " + fileName + ": the extension names no format brevane-render writes ("
               + writableExtensions() + ")";

    // Reset first, so no field from an earlier choice survives into this one.
    result = {};
    result.name = container->name;

    if (container->type == SF_FORMAT_OGG)
    {
        if (bits)
            return "--bits does not apply to Ogg Vorbis, which is compressed";
        result.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        return {};
    }

    if (! container->holdsFloat && bits == 32)
        return result.name + " holds 16 or 24 bits, not 32-bit float: use --bits 16 or --bits 24";

    // Without --bits, float-capable containers get 32-bit float and FLAC gets 24; bytesPerSample
    // then comes out as 2, 3 or 4.
    const auto chosenBits = bits.value_or (container->holdsFloat ? 32 : 24);
    result.format = container->type | sampleType (chosenBits);
    result.holdsIntegers = chosenBits != 32;
    result.bytesPerSample = chosenBits / 8;

    if (container->type == SF_FORMAT_WAV)
    {
        // For example 600,000,000 stereo frames of 4 bytes make 4.8 GB, past the limit, so the
        // file becomes RF64; an unknown length (-1) does too.
        if (couldPassSizeLimit (frames, channels, result.bytesPerSample))
        {
            result.format = SF_FORMAT_RF64 | sampleType (chosenBits);
            result.name = "RF64";
            result.downgradeWhenSmall = true;
        }
        else
        {
            // The length is a promise: a file may hold more than its header says.
            result.dataLimitBytes = sizeLimitBytes;
        }
    }
    else if (container->type == SF_FORMAT_AIFF)
    {
        // A length that is not known may still fit; the writer stops at the limit.
        if (frames >= 0 && couldPassSizeLimit (frames, channels, result.bytesPerSample))
            return "cannot write " + fileName + ": " + juce::String (frames) + " samples of " + juce::String (channels)
                   + (channels == 1 ? " channel" : " channels") + " would pass the 4 GB an AIFF file can hold; write .rf64, .w64 or .caf instead";
        result.dataLimitBytes = sizeLimitBytes;
    }

    return {};
}
