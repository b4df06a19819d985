// The image-strip knobs, buttons, switches, VU needle and LED meters: which frame each shows.
#include "FilmStripButton.h"
#include "FilmStripComponent.h"
#include "FilmStripKnobLookAndFeel.h"
#include "FilmStripSwitch.h"
#include "ImageCompare.h"
#include "MeterComponent.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST (KnobFrames, FollowTheValueLinearly)
{
    struct Case { double value, minimum, maximum; int frame; };
    const Case cases[] = {
        { 20.0, 20.0, 100.0, 0 },      // minimum
        { 20.1, 20.0, 100.0, 1 },      // one step of 0.1 above it already turns the knob
        { 60.0, 20.0, 100.0, 63 },     // the low-cut's 60 Hz: the middle of the range, whatever the skew
        { 100.0, 20.0, 100.0, 126 },   // maximum
        { 15.0, 0.0, 30.0, 63 },
        { 0.001, 0.0, 30.0, 1 },
        { 1.5, 0.0, 4.0, 48 },         // ceil (47.25)
        { -48.0, -48.0, 24.0, 0 },
        { 0.0, -48.0, 24.0, 84 },      // ceil (84.0)
        { 5.0, 5.0, 5.0, 0 },          // an empty range cannot divide by zero
        { std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FilmStripKnobLookAndFeel::frameForValue (c.value, c.minimum, c.maximum), c.frame) << c.value;
}

// A knob draws exactly the frame of its strip, at native size, whatever the slider's skew.
TEST (KnobFrames, TheLowCutKnobAt60HzDrawsFrame63)
{
    FilmStripKnobLookAndFeel look (FilmStripKnobLookAndFeel::Role::medium);
    juce::Slider knob ("Knob5");
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setNormalisableRange ({ 20.0, 100.0, 0.1, 0.3 });
    knob.setValue (60.0, juce::dontSendNotification);
    knob.setLookAndFeel (&look);
    knob.setBounds (0, 0, 52, 53);

    ASSERT_FALSE (look.filmStrip.isNull());
    const auto& strip = look.filmStrip.getStandardImage();
    EXPECT_TRUE (sameArgbPixels (renderOf (knob), regionOf (strip, { 0, 63 * 53, 52, 53 })));
    EXPECT_FALSE (sameArgbPixels (renderOf (knob), regionOf (strip, { 0, 62 * 53, 52, 53 })));

    // An artwork that did not decode leaves the knob undrawn but working.
    look.filmStrip = {};
    EXPECT_TRUE (isFullyTransparent (renderOf (knob), knob.getLocalBounds()));
    knob.setValue (80.0);
    EXPECT_EQ (knob.getValue(), 80.0);
    knob.setLookAndFeel (nullptr);
}

juce::Image halfOf (const juce::Image& strip, bool right)
{
    const auto half = strip.getWidth() / 2;
    return regionOf (strip, { right ? half : 0, 0, half, strip.getHeight() });
}

TEST (Switches, ShowTheOnFrameExactlyWhileOn)
{
    const auto strip = juce::ImageCache::getFromMemory (BinaryData::switchCompLimit_png, BinaryData::switchCompLimit_pngSize);
    FilmStripSwitch toggle ("Comp Button");
    toggle.buttonStrip = FilmStrip (strip, {}, 2, FilmStrip::Layout::sideBySide);
    toggle.setBounds (0, 0, 108, 46);

    struct Case { bool on; juce::Button::ButtonState state; bool showsOnFrame; };
    const Case cases[] = {
        { false, juce::Button::buttonNormal, false },
        { true, juce::Button::buttonNormal, true },
        { false, juce::Button::buttonDown, false }, // pressed, not yet toggled
        { true, juce::Button::buttonDown, true },
        { false, juce::Button::buttonOver, false },
    };
    for (const auto& c : cases)
    {
        toggle.setToggleState (c.on, juce::dontSendNotification);
        toggle.setState (c.state);
        EXPECT_TRUE (sameArgbPixels (renderOf (toggle), halfOf (strip, c.showsOnFrame))) << c.on << " " << c.state;
    }
}

TEST (PushButtons, ShowThePressedFrameOnlyWhileHeldInTheirLeftHalf)
{
    const auto strip = juce::ImageCache::getFromMemory (BinaryData::buttonSave_png, BinaryData::buttonSave_pngSize);
    FilmStripButton button ("Save Button");
    button.buttonStrip = FilmStrip (strip, {}, 2, FilmStrip::Layout::sideBySide);
    button.setBounds (0, 0, 52, 21);

    for (const auto& [state, pressed] : { std::pair { juce::Button::buttonNormal, false }, std::pair { juce::Button::buttonOver, false },
                                         std::pair { juce::Button::buttonDown, true } })
    {
        button.setState (state);
        const auto drawn = renderOf (button);
        EXPECT_TRUE (sameArgbPixels (regionOf (drawn, { 0, 0, 26, 21 }), halfOf (strip, pressed))) << state;
        EXPECT_TRUE (isFullyTransparent (drawn, { 26, 0, 26, 21 })) << state;
    }

    // Only the face takes the mouse.
    EXPECT_TRUE (button.hitTest (0, 0));
    EXPECT_TRUE (button.hitTest (25, 20));
    EXPECT_FALSE (button.hitTest (26, 10));
    EXPECT_FALSE (button.hitTest (51, 10));
}

TEST (PushButtons, WithoutArtworkDrawNothingAndStillClick)
{
    FilmStripButton button ("Delete Button");
    button.setBounds (0, 0, 52, 21);
    EXPECT_TRUE (isFullyTransparent (renderOf (button), button.getLocalBounds()));

    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (clicks, 1);
}

// A strip of two frames, each a flat colour: the standard image red then green, the doubled
// one blue then white, so every drawn pixel tells which image and frame it came from.
FilmStrip twoColourStrips()
{
    juce::Image standard (juce::Image::ARGB, 4, 6, true), doubled (juce::Image::ARGB, 8, 12, true);
    standard.clear ({ 0, 0, 4, 3 }, juce::Colours::red);
    standard.clear ({ 0, 3, 4, 3 }, juce::Colours::lime);
    doubled.clear ({ 0, 0, 8, 6 }, juce::Colours::blue);
    doubled.clear ({ 0, 6, 8, 6 }, juce::Colours::white);
    return FilmStrip (standard, doubled, 2, FilmStrip::Layout::stacked);
}

juce::Colour drawnAtScale (const FilmStrip& strip, int frame, float scale)
{
    juce::Image target (juce::Image::ARGB, 8, 6, true);
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (scale));
    strip.drawFrame (g, frame, { 0, 0, 4, 3 });
    return target.getPixelAt (0, 0);
}

// Above one physical pixel per design pixel the doubled image is drawn, into the same place.
TEST (StripFrames, DrawFromTheDoubledImageAboveScaleOne)
{
    const auto strip = twoColourStrips();
    struct Case { int frame; float scale; juce::Colour colour; };
    const Case cases[] = {
        { 0, 1.0f, juce::Colours::red }, { 1, 1.0f, juce::Colours::lime }, { 0, 0.5f, juce::Colours::red },
        { 0, 1.5f, juce::Colours::blue }, { 1, 2.0f, juce::Colours::white }, { 7, 2.0f, juce::Colours::white },
    };
    for (const auto& c : cases)
        EXPECT_EQ (drawnAtScale (strip, c.frame, c.scale), c.colour) << c.frame << " at " << c.scale;

    // Without a doubled image, or with one of the wrong size, the standard one serves every scale.
    const FilmStrip single (strip.getStandardImage(), {}, 2, FilmStrip::Layout::stacked);
    const FilmStrip mismatched (strip.getStandardImage(), juce::Image (juce::Image::ARGB, 8, 10, true), 2, FilmStrip::Layout::stacked);
    EXPECT_EQ (drawnAtScale (single, 0, 2.0f), juce::Colours::red);
    EXPECT_EQ (drawnAtScale (mismatched, 1, 2.0f), juce::Colours::lime);
}

// Every piece of the panel's artwork comes at both resolutions.
TEST (StripFrames, EveryArtworkHasItsDoubledImage)
{
    for (const auto* name : { "background", "knobLarge", "knobMedium", "knobSmall", "vuNeedle", "meterBar", "buttonSave",
                              "buttonDelete", "buttonPrevious", "buttonNext", "switchSidechain", "switchAuto", "switchCompLimit" })
    {
        const FilmStrip strip (name, 1, FilmStrip::Layout::stacked);
        EXPECT_FALSE (strip.getStandardImage().isNull()) << name;
        EXPECT_FALSE (strip.getDoubledImage().isNull()) << name;
    }
}

TEST (StripFrames, LedColumnsAndTheVuNeedle)
{
    struct Case { float value; int frames; int frame; };
    const Case cases[] = {
        { 0.0f, 141, 0 }, { 0.5f, 141, 70 }, { 0.9999f, 141, 140 }, { 1.0f, 141, 140 }, { 1.2f, 141, 140 },
        { -0.5f, 141, 0 }, { 0.3f, 141, 42 }, { std::numeric_limits<float>::quiet_NaN(), 141, 0 },
        { 0.0f, 96, 0 }, { 0.25f, 96, 24 }, { 0.5f, 96, 48 }, { 1.0f, 96, 95 }, { 0.5f, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FilmStripComponent::frameForValue (c.value, c.frames), c.frame) << c.value << " of " << c.frames;
}

TEST (StripFrames, TheNeedleDrawsItsFrameScaledIntoTheComponent)
{
    const auto strip = juce::ImageCache::getFromMemory (BinaryData::vuNeedle_png, BinaryData::vuNeedle_pngSize);
    std::atomic<float> needle { 0.25f };
    FilmStripComponent display (needle, 1.0f);
    display.setBounds (0, 0, 201, 79);
    display.setFilmStrip (FilmStrip (strip, {}, 96, FilmStrip::Layout::stacked));

    EXPECT_TRUE (sameArgbPixels (renderOf (display), regionOf (strip, { 0, 24 * 79, 201, 79 })));

    // Without artwork nothing is drawn, and nothing breaks.
    display.setFilmStrip ({});
    EXPECT_TRUE (isFullyTransparent (renderOf (display), display.getLocalBounds()));
}

TEST (Meters, ClipLightsAreStrictAndHoldNothing)
{
    BrevaneProcessor::Level left, right;
    MeterComponent meter (left, right);
    meter.setBounds (0, 0, 16, 147);

    struct Case { float peakL, rmsL, peakR, rmsR; bool clipL, clipR; };
    const Case cases[] = {
        { 1.2f, 0.3f, 0.5f, 0.4f, true, false },
        { 1.0f, 1.0f, 1.0f, 1.0f, false, false }, // full scale exactly is no clip, and the light goes out at once
        { 0.2f, 1.01f, 1.5f, 0.1f, true, true },
        { 0.0f, 0.0f, 0.0f, 0.0f, false, false },
    };
    for (const auto& c : cases)
    {
        left.peak = c.peakL;
        left.rms = c.rmsL;
        right.peak = c.peakR;
        right.rms = c.rmsR;
        meter.refresh();
        EXPECT_EQ (meter.isClipLightOn (0), c.clipL) << c.peakL;
        EXPECT_EQ (meter.isClipLightOn (1), c.clipR) << c.peakR;
    }
}

// Peak 1.2 under RMS 0.3: the last LED frame at half opacity, RMS frame 42 over it.
TEST (Meters, ThePeakLayerLiesUnderTheRmsLayer)
{
    BrevaneProcessor::Level left, right;
    left.peak = 1.2f;
    left.rms = 0.3f;
    MeterComponent meter (left, right);
    meter.setBounds (0, 0, 16, 147);
    meter.refresh();

    EXPECT_EQ (meter.getPeakStrip (0).getShownFrame(), 140);
    EXPECT_EQ (meter.getRmsStrip (0).getShownFrame(), 42);

    const auto strip = juce::ImageCache::getFromMemory (BinaryData::meterBar_png, BinaryData::meterBar_pngSize);
    juce::Image expected (juce::Image::ARGB, 4, 140, true);
    {
        juce::Graphics g (expected);
        g.setOpacity (0.5f);
        g.drawImage (strip, 0, 0, 4, 140, 0, 140 * 140, 4, 140, false);
        g.setOpacity (1.0f);
        g.drawImage (strip, 0, 0, 4, 140, 0, 42 * 140, 4, 140, false);
    }
    const auto drawn = renderOf (meter);
    EXPECT_TRUE (sameArgbPixels (regionOf (drawn, { 0, 7, 4, 140 }), expected));
    EXPECT_FALSE (isFullyTransparent (drawn, { 0, 0, 4, 2 }));  // the left clip light
    EXPECT_TRUE (isFullyTransparent (drawn, { 8, 0, 4, 2 }));   // the right one is dark
    EXPECT_TRUE (isFullyTransparent (drawn, { 8, 7, 4, 140 })); // and its column empty
}
} // namespace
