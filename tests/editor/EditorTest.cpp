// The whole window on a real processor: layout, scaling, stored size, bindings and a snapshot.
#include "BrevaneEditor.h"
#include "EditorPreferences.h"
#include "ImageCompare.h"
#include "Parameters.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// The settings file lands in a temporary folder.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settingsFolder = juce::File::createTempFile ("brevane-editor-settings");
        settingsFolder.createDirectory();
        EditorPreferences::setFolderOverride (settingsFolder);
    }

    void TearDown() override
    {
        EditorPreferences::setFolderOverride ({});
        settingsFolder.deleteRecursively();
    }

    void storeRatio (double ratio)
    {
        EditorPreferences preferences;
        preferences.storeWidth (static_cast<int> (300 * ratio));
    }

    juce::Component* child (BrevaneEditor& editor, const juce::String& name)
    {
        for (auto* c : editor.getChildren())
            if (c->getName() == name || (c->getName().isEmpty() && c->getComponentID() == name))
                return c;
        return nullptr;
    }

    juce::Slider& knob (BrevaneEditor& editor, const char* name)
    {
        auto* slider = dynamic_cast<juce::Slider*> (child (editor, name));
        EXPECT_NE (slider, nullptr) << name;
        return *slider;
    }

    void setParameter (const char* id, float value)
    {
        auto* p = processor.getValueTreeState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float parameter (const char* id) { return processor.getValueTreeState().getRawParameterValue (id)->load(); }

    juce::File settingsFolder;
    BrevaneProcessor processor;
};

const char* const allChildren[] = { "Knob2", "Knob3", "Knob4", "Knob5", "Knob6", "Knob7", "Knob9", "Knob10",
                                    "Moog Button", "Drive Button", "Comp Button", "Save Button", "Delete Button",
                                    "Previous Preset Button", "Next Preset Button", "presetBox", "oversamplingBox",
                                    "gainReductionMeter", "inputMeter", "outputMeter" };

TEST_F (EditorTest, OpensAtTheDesignSizeWithEveryChildInPlace)
{
    BrevaneEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 300);
    EXPECT_EQ (editor.getHeight(), 630);

    struct Case { const char* name; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { "Knob2", { 91, 580, 21, 22 } }, { "Knob3", { 186, 580, 21, 22 } }, { "Knob4", { 250, 580, 21, 22 } },
        { "Knob5", { 199, 313, 52, 53 } }, { "Knob6", { 70, 333, 110, 116 } }, { "Knob7", { 213, 404, 21, 22 } },
        { "Knob9", { 45, 475, 21, 22 } }, { "Knob10", { 213, 473, 21, 22 } },
        { "Moog Button", { 23, 555, 41, 64 } }, { "Drive Button", { 142, 502, 55, 31 } }, { "Comp Button", { 98, 261, 108, 46 } },
        { "Save Button", { 5, 7, 52, 21 } }, { "Delete Button", { 33, 7, 52, 21 } },
        { "Previous Preset Button", { 242, 7, 52, 21 } }, { "Next Preset Button", { 270, 7, 52, 21 } },
        { "presetBox", { 63, 4, 175, 25 } }, { "oversamplingBox", { 163, 35, 75, 21 } },
        { "gainReductionMeter", { 50, 89, 201, 79 } }, { "inputMeter", { 10, 294, 16, 147 } }, { "outputMeter", { 278, 294, 16, 147 } },
    };
    for (const auto& c : cases)
    {
        auto* ch = child (editor, c.name);
        ASSERT_NE (ch, nullptr) << c.name;
        EXPECT_EQ (ch->getBoundsInParent(), c.bounds) << c.name;
        EXPECT_TRUE (ch->getTransform().isIdentity()) << c.name;
        EXPECT_TRUE (ch->isVisible()) << c.name;
    }

    // Later children lie on top: the knobs first, the selector after every other control.
    const auto& children = editor.getChildren();
    EXPECT_EQ (children.indexOf (child (editor, "Knob2")), 0);
    EXPECT_LT (children.indexOf (child (editor, "presetBox")), children.indexOf (child (editor, "Delete Button")));
    EXPECT_LT (children.indexOf (child (editor, "Comp Button")), children.indexOf (child (editor, "oversamplingBox")));
}

TEST_F (EditorTest, ScalesEveryChildAndRemembersTheSize)
{
    storeRatio (1.5);
    {
        BrevaneEditor editor (processor);
        EXPECT_EQ (editor.getWidth(), 450);
        EXPECT_EQ (editor.getHeight(), 945);

        const auto compress = child (editor, "Knob6");
        const auto shown = compress->getBounds().toFloat().transformedBy (compress->getTransform());
        EXPECT_EQ (shown, juce::Rectangle<float> (105.0f, 499.5f, 165.0f, 174.0f));

        editor.setSize (210, 441);
    }
    {
        EditorPreferences preferences;
        EXPECT_EQ (preferences.getSizeRatio(), static_cast<double> (0.7f)); // single precision, as measured
        BrevaneEditor editor (processor);
        EXPECT_EQ (editor.getWidth(), 209);
        EXPECT_EQ (editor.getHeight(), 440);
        editor.setSize (450, 945);
    }
    EditorPreferences preferences;
    EXPECT_EQ (preferences.getSizeRatio(), 1.5);

    // A ratio no window may have opens at the nearest limit.
    storeRatio (3.0);
    BrevaneEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 450);
}

TEST_F (EditorTest, SizeLimitsKeepTheAspect)
{
    BrevaneEditor editor (processor);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor.isResizable());

    struct Case { juce::Rectangle<int> asked, got; };
    const Case cases[] = {
        { { 0, 0, 1000, 2100 }, { 0, 0, 450, 945 } },
        { { 0, 0, 100, 210 }, { 0, 0, 150, 315 } },
        { { 0, 0, 400, 840 }, { 0, 0, 400, 840 } },
    };
    for (const auto& c : cases)
    {
        auto bounds = c.asked;
        constrainer->checkBounds (bounds, editor.getBounds(), {}, false, false, true, true);
        EXPECT_EQ (bounds, c.got) << c.asked.toString();
    }
}

TEST_F (EditorTest, ControlsAndParametersFollowEachOther)
{
    BrevaneEditor editor (processor);

    // The host moves parameters: the controls follow.
    setParameter ("knob5", 60.0f);
    EXPECT_EQ (knob (editor, "Knob5").getValue(), 60.0);
    auto* compLimit = dynamic_cast<juce::Button*> (child (editor, "Comp Button"));
    ASSERT_NE (compLimit, nullptr);
    EXPECT_FALSE (compLimit->getToggleState());
    setParameter ("comp power", 1.0f);
    EXPECT_TRUE (compLimit->getToggleState());

    // The controls move their parameters.
    knob (editor, "Knob6").setValue (12.0, juce::sendNotificationSync); // as a drag does
    EXPECT_NEAR (parameter ("knob6"), 12.0f, 1.0e-4f);
    compLimit->triggerClick();
    settle();
    EXPECT_EQ (parameter ("comp power"), 0.0f);

    auto& selector = editor.getOversamplingBox();
    ASSERT_EQ (selector.getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (selector.getItemText (i), juce::StringArray ({ "1x", "2x", "4x", "8x" })[i]);
    setParameter ("os", 2.0f);
    EXPECT_EQ (selector.getText(), "4x");
    selector.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (parameter ("os"), 3.0f);
}

TEST_F (EditorTest, KnobsReturnToTheirDefaultsAndShowUnitsInTheirBubble)
{
    BrevaneEditor editor (processor);
    struct Case { const char* name; double defaultValue; const char* suffix; bool bubble; };
    const Case cases[] = {
        { "Knob2", 1.5, "", true }, { "Knob3", 60.0, " Hz", true }, { "Knob4", 0.0, "", true }, { "Knob5", 20.0, " Hz", true },
        { "Knob6", 0.0, "", false }, { "Knob7", 0.0, " %", true }, { "Knob9", 0.0, " dB", true }, { "Knob10", 0.0, " dB", true },
    };
    for (const auto& c : cases)
    {
        auto& k = knob (editor, c.name);
        EXPECT_TRUE (k.isDoubleClickReturnEnabled()) << c.name;
        EXPECT_NEAR (k.getDoubleClickReturnValue(), c.defaultValue, 1.0e-6) << c.name;
        EXPECT_EQ (k.getTextValueSuffix(), c.suffix) << c.name;
        EXPECT_EQ (k.getSliderStyle(), juce::Slider::RotaryVerticalDrag) << c.name;
        EXPECT_EQ (k.getTextBoxPosition(), juce::Slider::NoTextBox) << c.name;
    }
    EXPECT_EQ (knob (editor, "Knob3").getTextFromValue (120.0), "120 Hz");
    EXPECT_EQ (knob (editor, "Knob9").getTextFromValue (-7.5), "-7.5 dB");
}

// The delete button's transparent right half lies over the preset box: a click there opens the
// box and never deletes a preset; the button's face still deletes.
TEST_F (EditorTest, ClicksOnAPresetButtonsEmptyHalfReachTheBox)
{
    for (const auto ratio : { 1.0, 1.5 })
    {
        storeRatio (ratio);
        BrevaneEditor editor (processor);
        editor.setVisible (true); // as in its window: the hidden take no clicks
        const auto at = [&] (int x, int y) { return editor.getComponentAt (juce::Point<float> (x * (float) ratio, y * (float) ratio).toInt()); };

        const auto inBox = [&] (juce::Component* c) { return c == &editor.getPresetBox() || editor.getPresetBox().isParentOf (c); };
        EXPECT_TRUE (inBox (at (70, 15))) << ratio;
        EXPECT_TRUE (inBox (at (84, 10))) << ratio;
        EXPECT_EQ (at (40, 15), child (editor, "Delete Button")) << ratio;
        EXPECT_EQ (at (10, 15), child (editor, "Save Button")) << ratio;
        EXPECT_EQ (at (250, 15), child (editor, "Previous Preset Button")) << ratio;
        EXPECT_EQ (at (290, 15), child (editor, "Next Preset Button")) << ratio;
    }
}

// The window at scale 1 with the meters and needle at work, compared with the picture in docs/.
// BREVANE_UPDATE_SNAPSHOT=1 rewrites that picture.
TEST_F (EditorTest, SnapshotMatchesThePictureInTheDocs)
{
    setParameter ("knob6", 18.0f);
    setParameter ("knob5", 60.0f);
    setParameter ("knob7", 25.0f);
    setParameter ("filter power", 1.0f);
    setParameter ("os", 2.0f);
    processor.levelInLeft.peak = 0.9f;
    processor.levelInLeft.rms = 0.55f;
    processor.levelInRight.peak = 1.1f;
    processor.levelInRight.rms = 0.6f;
    processor.levelOutLeft.peak = 0.6f;
    processor.levelOutLeft.rms = 0.35f;
    processor.levelOutRight.peak = 0.62f;
    processor.levelOutRight.rms = 0.4f;
    processor.gainReductionNeedle = BrevaneProcessor::gainReductionToNeedle (-4.0f);

    BrevaneEditor editor (processor);
    editor.getMeter (true).timerCallback();
    editor.getMeter (false).timerCallback();
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::RGB);

    const juce::File picture (BREVANE_EDITOR_SNAPSHOT);
    if (juce::SystemStats::getEnvironmentVariable ("BREVANE_UPDATE_SNAPSHOT", {}) == "1")
    {
        picture.deleteFile();
        juce::FileOutputStream out (picture);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    }

    const auto expected = juce::ImageCache::getFromFile (picture);
    ASSERT_TRUE (expected.isValid()) << picture.getFullPathName();
    ASSERT_EQ (expected.getBounds(), shot.getBounds());

    // Text may be drawn a shade differently by another font renderer; the controls may not.
    int differing = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
        {
            const auto a = shot.getPixelAt (x, y), b = expected.getPixelAt (x, y);
            if (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 24)
                ++differing;
        }
    EXPECT_LT (differing, shot.getWidth() * shot.getHeight() / 200) << "pixels differing from " << picture.getFullPathName();

    // The needle and meters show their levels, the COMPRESS knob its value.
    EXPECT_EQ (editor.getGainReductionMeter().getFrameToShow(), FilmStripComponent::frameForValue (processor.gainReductionNeedle, 96));
    EXPECT_TRUE (editor.getMeter (true).isClipLightOn (1));
    EXPECT_FALSE (editor.getMeter (false).isClipLightOn (0));
}

// Opened and closed repeatedly over one processor's life, with audio meanwhile.
TEST_F (EditorTest, ComesAndGoesOverOneProcessor)
{
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 5; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<BrevaneEditor*> (editor.get()), nullptr);
        block.clear();
        processor.processBlock (block, midi);
        settle();
    }
}
} // namespace
