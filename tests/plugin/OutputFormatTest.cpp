// How brevane-render picks the output's format: by extension, and RF64 for a WAV that would not
// fit a RIFF file's 32-bit sizes, decided before anything is rendered.
#include "OutputFormat.h"

#include <gtest/gtest.h>

#include <sndfile.h>

namespace
{
TEST (OutputFormatTest, WavBecomesRf64WhenItCouldPassFourGigabytes)
{
    struct Case { juce::int64 frames; int channels; std::optional<int> bits; int format; bool downgrade; };
    constexpr juce::int64 fourGB = 1LL << 32;
    const Case cases[] = {
        { 48000 * 60, 2, {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, false },
        { fourGB / 8 - 1024 * 1024, 2, {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, false },   // just fits
        { fourGB / 8, 2, {}, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, true },                 // 4 GB of stereo float
        { fourGB / 8, 2, 16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, false },                // half as many bytes
        { fourGB / 3, 1, 24, SF_FORMAT_RF64 | SF_FORMAT_PCM_24, true },
        { -1, 2, {}, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, true },                         // length unknown
    };

    for (const auto& c : cases)
    {
        OutputFormat format;
        ASSERT_FALSE (OutputFormat::choose ("long.wav", c.bits, c.channels, c.frames, format));
        EXPECT_EQ (format.format, c.format) << c.frames;
        EXPECT_EQ (format.downgradeWhenSmall, c.downgrade) << c.frames;
    }

    // Other containers keep their own format, large or not.
    OutputFormat format;
    ASSERT_FALSE (OutputFormat::choose ("long.w64", {}, 2, fourGB, format));
    EXPECT_EQ (format.format, SF_FORMAT_W64 | SF_FORMAT_FLOAT);
}

TEST (OutputFormatTest, IntegerFormatsAreMarkedForClippingReports)
{
    struct Case { const char* name; std::optional<int> bits; bool integers; };
    const Case cases[] = {
        { "a.wav", {}, false }, { "a.wav", 16, true }, { "a.aiff", 24, true },
        { "a.flac", {}, true }, { "a.caf", 32, false }, { "a.ogg", {}, false },
    };
    for (const auto& c : cases)
    {
        OutputFormat format;
        ASSERT_FALSE (OutputFormat::choose (c.name, c.bits, 2, 1000, format)) << c.name;
        EXPECT_EQ (format.holdsIntegers, c.integers) << c.name;
    }
}
} // namespace
