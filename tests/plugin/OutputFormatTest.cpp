// How brevane-render picks the output's format: by extension, and RF64 for a WAV that would not
// fit a RIFF file's 32-bit sizes, decided before anything is rendered.
#include "OutputFormat.h"

#include <gtest/gtest.h>

#include <limits>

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
        { std::numeric_limits<juce::int64>::max() / 2, 2, {}, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, true }, // bytes overflow
        { std::numeric_limits<juce::int64>::max() / 4, 1, 24, SF_FORMAT_RF64 | SF_FORMAT_PCM_24, true },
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

// An AIFF's sizes are 32-bit too, and no AIFF variant has more: one that would pass the limit
// (4 GiB less 1 MiB of headroom, 4,293,918,719 bytes of samples) is refused, naming the formats
// that hold it.
TEST (OutputFormatTest, AiffThatCouldPassFourGigabytesIsRefused)
{
    struct Case { juce::int64 frames; int channels; std::optional<int> bits; bool refused; };
    const Case cases[] = {
        { 537600000, 2, {}, true },             // 4,300,800,000 bytes of float
        { 537600000, 2, 16, false },            // 2,150,400,000
        { 536739839, 2, {}, false },            // 4,293,918,712: the last that fits
        { 536739840, 2, {}, true },             // 4,293,918,720
        { 1431306239, 1, 24, false },           // 4,293,918,717, at 3 bytes a sample
        { 1431306240, 1, 24, true },            // 4,293,918,720
        { std::numeric_limits<juce::int64>::max() / 2, 2, {}, true }, // overflows 64 bits
        { -1, 2, {}, false },                   // unknown: written up to the limit
    };

    for (const auto& c : cases)
    {
        OutputFormat format;
        const auto error = OutputFormat::choose ("long.aiff", c.bits, c.channels, c.frames, format);
        EXPECT_EQ (error.has_value(), c.refused) << c.frames;
        if (error)
            EXPECT_TRUE (error->contains (".rf64, .w64 or .caf")) << *error;
        else
            EXPECT_EQ (format.dataLimitBytes, 0xffffffffLL - 1024 * 1024) << c.frames;
    }
}

TEST (OutputFormatTest, DataBytesAreCheckedAgainstOverflow)
{
    constexpr auto most = std::numeric_limits<juce::int64>::max();
    struct Case { juce::int64 frames; int channels; int bytes; std::optional<juce::int64> expected; };
    const Case cases[] = {
        { 1000, 2, 4, 8000 },
        { 0, 2, 4, 0 },
        { 1LL << 61, 2, 1, 1LL << 62 },
        { 1LL << 62, 2, 1, std::nullopt },       // 2^63: one past the largest
        { most / 8 + 1, 1, 8, std::nullopt },
        { most / 3, 1, 3, most / 3 * 3 },
        { -1, 2, 4, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (OutputFormat::dataBytes (c.frames, c.channels, c.bytes), c.expected) << c.frames << " x " << c.channels << " x " << c.bytes;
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
