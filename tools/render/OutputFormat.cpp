#include "OutputFormat.h"

#include <sndfile.h>

namespace
{
// A RIFF file's sizes are 32-bit; keep clear of the limit by more than any header needs.
constexpr juce::int64 riffLimitBytes = 0xffffffffLL - 1024 * 1024;

struct Container
{
    const char* extension;
    int type;
    const char* name;
    bool holdsFloat;
};

constexpr Container containers[] = {
    { "wav", SF_FORMAT_WAV, "WAV", true },    { "aiff", SF_FORMAT_AIFF, "AIFF", true },
    { "aif", SF_FORMAT_AIFF, "AIFF", true },  { "flac", SF_FORMAT_FLAC, "FLAC", false },
    { "w64", SF_FORMAT_W64, "W64", true },    { "rf64", SF_FORMAT_RF64, "RF64", true },
    { "caf", SF_FORMAT_CAF, "CAF", true },    { "ogg", SF_FORMAT_OGG, "Ogg Vorbis", true },
};

int sampleType (int bits)
{
    return bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
}
} // namespace

juce::String OutputFormat::writableExtensions()
{
    juce::StringArray names;
    for (const auto& c : containers)
        names.add ("." + juce::String (c.extension));
    return names.joinIntoString (", ");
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

    const auto chosenBits = bits.value_or (container->holdsFloat ? 32 : 24);
    result.format = container->type | sampleType (chosenBits);
    result.holdsIntegers = chosenBits != 32;

    if (container->type == SF_FORMAT_WAV)
    {
        const auto dataBytes = frames * channels * (chosenBits / 8);
        if (frames < 0 || dataBytes > riffLimitBytes)
        {
            result.format = SF_FORMAT_RF64 | sampleType (chosenBits);
            result.name = "RF64";
            result.downgradeWhenSmall = true;
        }
    }

    return {};
}
