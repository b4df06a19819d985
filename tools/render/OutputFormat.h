#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The file format an output is written in, chosen by its extension.
struct OutputFormat
{
    int format = 0;                    // libsndfile's container and sample type
    int bytesPerSample = 0;            // 0 for compressed formats
    bool holdsIntegers = false;        // samples beyond full scale are clipped
    bool downgradeWhenSmall = false;   // RF64 that becomes plain WAV if it ends up under 4 GB
    juce::int64 dataLimitBytes = 0;    // the most sample data the container can hold; 0: no limit
    juce::String name;                 // for messages, e.g. "FLAC"

    // The extensions it writes, for messages and --help.
    static juce::String writableExtensions();

    // Chooses the format for fileName's extension (WAV when it has none). bits is 16, 24 or 32 (float), or nothing for
    // the container's usual choice. frames is the expected length (-1: unknown): a WAV that
    // could pass 4 GB is written as RF64, and an AIFF that would is refused. Returns an error message.
    static std::optional<juce::String> choose (const juce::String& fileName, std::optional<int> bits, int channels,
                                               juce::int64 frames, OutputFormat& result);

    // The bytes of sample data a length takes; nothing when that does not fit in 63 bits.
    static std::optional<juce::int64> dataBytes (juce::int64 frames, int channels, int bytesPerSample);
};
