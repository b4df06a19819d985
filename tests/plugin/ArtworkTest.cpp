/*
 * Checks the editor's embedded PNG artwork by decoding each row of one table through JUCE's image
 * cache from its binary resource. Each image is compared with its expected width, height, alpha
 * channel and frame layout, and its double-resolution twin is checked the same way. A frame strip
 * must divide evenly by its frame count, along the height when stacked and along the width
 * otherwise. Two further tests probe single pixels of the meter strip and check that the cache
 * hands back shared pixel data for the same resource.
 */
#include <BinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
// One image: the resource pointer and byte count at each resolution, the expected size at design
// resolution, and the frame count and layout.
struct ImageSpec
{
    const char* name;
    const char* data;
    int size;
    int width, height;
    // Number of equal frames in the strip, or 1 for a single image.
    int frames;
    bool stackedVertically; // otherwise two frames side by side, or a single image
    bool hasAlpha;
    const char* data2x;     // the same image at twice the design resolution
    int size2x;
};

// For example, knobLarge holds 127 frames of 110 by 116, since 14732 / 127 = 116. The buttons are
// two 26-pixel frames side by side in a 52-pixel width.
const ImageSpec images[] = {
    { "background", BinaryData::background_png, BinaryData::background_pngSize, 300, 630, 1, true, false,
      BinaryData::background_2x_png, BinaryData::background_2x_pngSize },
    { "knobLarge", BinaryData::knobLarge_png, BinaryData::knobLarge_pngSize, 110, 14732, 127, true, true,
      BinaryData::knobLarge_2x_png, BinaryData::knobLarge_2x_pngSize },
    { "knobMedium", BinaryData::knobMedium_png, BinaryData::knobMedium_pngSize, 52, 6731, 127, true, true,
      BinaryData::knobMedium_2x_png, BinaryData::knobMedium_2x_pngSize },
    { "knobSmall", BinaryData::knobSmall_png, BinaryData::knobSmall_pngSize, 21, 2794, 127, true, true,
      BinaryData::knobSmall_2x_png, BinaryData::knobSmall_2x_pngSize },
    { "vuNeedle", BinaryData::vuNeedle_png, BinaryData::vuNeedle_pngSize, 201, 7584, 96, true, true,
      BinaryData::vuNeedle_2x_png, BinaryData::vuNeedle_2x_pngSize },
    { "meterBar", BinaryData::meterBar_png, BinaryData::meterBar_pngSize, 4, 19740, 141, true, true,
      BinaryData::meterBar_2x_png, BinaryData::meterBar_2x_pngSize },
    { "meterClip", BinaryData::meterClip_png, BinaryData::meterClip_pngSize, 4, 2, 1, true, false,
      BinaryData::meterClip_2x_png, BinaryData::meterClip_2x_pngSize },
    { "buttonSave", BinaryData::buttonSave_png, BinaryData::buttonSave_pngSize, 52, 21, 2, false, true,
      BinaryData::buttonSave_2x_png, BinaryData::buttonSave_2x_pngSize },
    { "buttonDelete", BinaryData::buttonDelete_png, BinaryData::buttonDelete_pngSize, 52, 21, 2, false, true,
      BinaryData::buttonDelete_2x_png, BinaryData::buttonDelete_2x_pngSize },
    { "buttonPrevious", BinaryData::buttonPrevious_png, BinaryData::buttonPrevious_pngSize, 52, 21, 2, false, true,
      BinaryData::buttonPrevious_2x_png, BinaryData::buttonPrevious_2x_pngSize },
    { "buttonNext", BinaryData::buttonNext_png, BinaryData::buttonNext_pngSize, 52, 21, 2, false, true,
      BinaryData::buttonNext_2x_png, BinaryData::buttonNext_2x_pngSize },
    { "switchSidechain", BinaryData::switchSidechain_png, BinaryData::switchSidechain_pngSize, 82, 64, 2, false, true,
      BinaryData::switchSidechain_2x_png, BinaryData::switchSidechain_2x_pngSize },
    { "switchAuto", BinaryData::switchAuto_png, BinaryData::switchAuto_pngSize, 110, 31, 2, false, true,
      BinaryData::switchAuto_2x_png, BinaryData::switchAuto_2x_pngSize },
    { "switchCompLimit", BinaryData::switchCompLimit_png, BinaryData::switchCompLimit_pngSize, 216, 46, 2, false, true,
      BinaryData::switchCompLimit_2x_png, BinaryData::switchCompLimit_2x_pngSize },
};

TEST (Artwork, EveryImageDecodesWithItsGeometryAndFormat)
{
    for (const auto& spec : images)
    {
        const auto image = juce::ImageCache::getFromMemory (spec.data, spec.size);
        ASSERT_TRUE (image.isValid()) << spec.name;
        EXPECT_EQ (image.getWidth(), spec.width) << spec.name;
        EXPECT_EQ (image.getHeight(), spec.height) << spec.name;
        EXPECT_EQ (image.hasAlphaChannel(), spec.hasAlpha) << spec.name;

        // A single-frame image passes either branch, since any size mod 1 is 0.
        if (spec.stackedVertically)
        {
            EXPECT_EQ (image.getHeight() % spec.frames, 0) << spec.name;
        }
        else
        {
            EXPECT_EQ (image.getWidth() % spec.frames, 0) << spec.name;
        }

        // Transparent surroundings: the corners of a composited image are see-through.
        if (spec.hasAlpha && juce::String (spec.name) != "meterBar")
        {
            // Only pixel (0,0) is sampled, and meterBar is left out of this check.
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << spec.name;
        }
    }
}

// The editor draws from the twins above one physical pixel per design pixel:
// each has the same frames, every one twice as wide and high.
TEST (Artwork, EveryImageHasATwinAtTwiceTheResolution)
{
    for (const auto& spec : images)
    {
        const auto twin = juce::ImageCache::getFromMemory (spec.data2x, spec.size2x);
        ASSERT_TRUE (twin.isValid()) << spec.name;
        EXPECT_EQ (twin.getWidth(), 2 * spec.width) << spec.name;
        EXPECT_EQ (twin.getHeight(), 2 * spec.height) << spec.name;
        EXPECT_EQ (twin.hasAlphaChannel(), spec.hasAlpha) << spec.name;

        if (spec.stackedVertically)
        {
            EXPECT_EQ (twin.getHeight() % spec.frames, 0) << spec.name;
            // Each frame must double, not only the whole strip: knobLarge's twin is 29464 high,
            // which is 232 per frame, twice 116.
            EXPECT_EQ (twin.getHeight() / spec.frames, 2 * (spec.height / spec.frames)) << spec.name;
        }
        else
        {
            EXPECT_EQ (twin.getWidth() % spec.frames, 0) << spec.name;
            EXPECT_EQ (twin.getWidth() / spec.frames, 2 * (spec.width / spec.frames)) << spec.name;
        }

        if (spec.hasAlpha && juce::String (spec.name) != "meterBar")
        {
            EXPECT_EQ (twin.getPixelAt (0, 0).getAlpha(), 0) << spec.name;
        }
    }
}

TEST (Artwork, MeterBarLightsRowsFromTheBottom)
{
    const auto bar = juce::ImageCache::getFromMemory (BinaryData::meterBar_png, BinaryData::meterBar_pngSize);
    // 19740 rows over 141 frames gives 140 rows each, so frame n starts at row n * 140.
    constexpr int frameHeight = 140;
    const auto litRows = [&] (int frame)
    {
        int rows = 0;
        for (int y = 0; y < frameHeight; ++y)
            rows += bar.getPixelAt (1, frame * frameHeight + y).getAlpha() > 0 ? 1 : 0;
        return rows;
    };

    EXPECT_EQ (litRows (0), 0);
    EXPECT_EQ (litRows (140), frameHeight);
    // Frame 0 has no lit rows, the last frame (140) has every row lit, and the middle frame (70)
    // has about half, within one row.
    EXPECT_NEAR (litRows (70), 70, 1);
    // Frame n is lit from the bottom: its lowest row is on, the row above n is off.
    EXPECT_GT (bar.getPixelAt (1, 70 * frameHeight + frameHeight - 1).getAlpha(), 0);
    // With 70 lit rows at the bottom, rows 70 to 139 of the frame are on. Row 68 (140 - 72) lies
    // above them even if the count is off by one.
    EXPECT_EQ (bar.getPixelAt (1, 70 * frameHeight + frameHeight - 72).getAlpha(), 0);
}

TEST (Artwork, SameArrayTwiceSharesPixelData)
{
    const auto first = juce::ImageCache::getFromMemory (BinaryData::meterBar_png, BinaryData::meterBar_pngSize);
    const auto second = juce::ImageCache::getFromMemory (BinaryData::meterBar_png, BinaryData::meterBar_pngSize);
    ASSERT_TRUE (first.isValid());
    // Two requests for the same resource return images that share one pixel store rather than two
    // decoded copies.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}
} // namespace
