// The render loop itself, in process: the silence before the file stays bounded whatever rate
// a header claims, and a request to stop is heard before any of it is played.
#include "OfflineRender.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST (RenderOfflineTest, SilenceBeforeTheFileIsATenthOfASecondUpToABound)
{
    struct Case { double rate; juce::int64 samples; };
    const Case cases[] = {
        { 44100.0, 4410 },
        { 48000.0, 4800 },
        { 22050.5, 2206 },                        // rounded up
        { 192000.0, 19200 },
        { 1310720.0, 131072 },                    // exactly the bound
        { 2147483647.0, maxPreRollSamples },      // a header's largest rate
        { 1.0e300, maxPreRollSamples },
        { 0.0, 0 },
        { -48000.0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (preRollSamples (c.rate), c.samples) << c.rate;
}

TEST (RenderOfflineTest, AStopRequestedBeforehandPlaysAndReadsNothing)
{
    BrevaneProcessor processor (BrevaneProcessor::PresetFolder::none);
    int blocksRead = 0, blocksWritten = 0, stopQuestions = 0;
    RenderStreams streams;
    streams.read = [&] (juce::AudioBuffer<float>&, int n) { ++blocksRead; return n; };
    streams.write = [&] (const juce::AudioBuffer<float>&, int, int) -> std::optional<juce::String> { ++blocksWritten; return {}; };
    streams.stopRequested = [&] { ++stopQuestions; return true; };

    RenderSummary summary;
    const auto error = renderOffline (processor, 2, 2147483647.0, 512, true, streams, summary);
    ASSERT_TRUE (error.has_value());
    EXPECT_EQ (*error, "interrupted");
    EXPECT_EQ (stopQuestions, 1);
    EXPECT_EQ (blocksRead, 0);
    EXPECT_EQ (blocksWritten, 0);
}

// Asked after every block: a stop after the third block read ends the render there.
TEST (RenderOfflineTest, AStopRequestedWhileRenderingEndsItBetweenBlocks)
{
    BrevaneProcessor processor (BrevaneProcessor::PresetFolder::none);
    int blocksRead = 0;
    RenderStreams streams;
    streams.read = [&] (juce::AudioBuffer<float>& block, int n) { block.clear(); ++blocksRead; return n; };
    streams.write = [&] (const juce::AudioBuffer<float>&, int, int) -> std::optional<juce::String> { return {}; };
    streams.stopRequested = [&] { return blocksRead == 3; };

    RenderSummary summary;
    const auto error = renderOffline (processor, 1, 48000.0, 256, false, streams, summary);
    ASSERT_TRUE (error.has_value());
    EXPECT_EQ (*error, "interrupted");
    EXPECT_EQ (blocksRead, 3);
    EXPECT_EQ (summary.frames, 3 * 256);
}
} // namespace
