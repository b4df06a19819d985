// The whole window on a real processor: layout at any size, stored size, bindings, preset
// buttons, live meters and a snapshot.
#include "BrevaneEditor.h"
#include "EditorPreferences.h"
#include "ImageCompare.h"
#include "Parameters.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
void settle (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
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

    void storeWidth (int width)
    {
        EditorPreferences preferences;
        preferences.storeWidth (width);
    }

    static juce::Component* child (BrevaneEditor& editor, const juce::String& name)
    {
        for (auto* c : editor.getPanel().getChildren())
            if (c->getName() == name || (c->getName().isEmpty() && c->getComponentID() == name))
                return c;
        return nullptr;
    }

    static juce::Slider& knob (BrevaneEditor& editor, const char* name)
    {
        auto* slider = dynamic_cast<juce::Slider*> (child (editor, name));
        EXPECT_NE (slider, nullptr) << name;
        return *slider;
    }

    // Where a child is shown in the editor's own coordinates.
    static juce::Rectangle<float> shownBounds (BrevaneEditor& editor, juce::Component& c)
    {
        return editor.getLocalArea (&c, c.getLocalBounds().toFloat());
    }

    juce::RangedAudioParameter& parameterObject (const char* id) { return *processor.getValueTreeState().getParameter (id); }

    void setParameter (const char* id, float value)
    {
        auto& p = parameterObject (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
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
    EXPECT_TRUE (editor.getPanel().getTransform().isIdentity());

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
        EXPECT_EQ (shownBounds (editor, *ch), c.bounds.toFloat()) << c.name;
        EXPECT_TRUE (ch->isVisible()) << c.name;
    }

    // Later children lie on top: the knobs first, the selector after every other control.
    const auto& children = editor.getPanel().getChildren();
    EXPECT_EQ (children.indexOf (child (editor, "Knob2")), 0);
    EXPECT_LT (children.indexOf (child (editor, "presetBox")), children.indexOf (child (editor, "Delete Button")));
    EXPECT_LT (children.indexOf (child (editor, "Comp Button")), children.indexOf (child (editor, "oversamplingBox")));
}

// Whatever size the window is given, every child keeps its place on the panel, which is scaled
// by the limiting side and centred (offsets in whole pixels).
TEST_F (EditorTest, EveryChildKeepsItsPlaceOnThePanelAtAnySize)
{
    struct Case { int width, height; float scale, offsetX, offsetY; };
    const Case cases[] = {
        { 150, 315, 0.5f, 0.0f, 0.0f },
        { 450, 945, 1.5f, 0.0f, 0.0f },
        { 392, 630, 1.0f, 46.0f, 0.0f },     // a host's window wider than the panel
        { 644, 1260, 2.0f, 22.0f, 0.0f },    // the same at twice the size
        { 300, 700, 1.0f, 0.0f, 35.0f },     // taller than the panel
        { 200, 630, 2.0f / 3.0f, 0.0f, 105.0f },
    };
    BrevaneEditor editor (processor);
    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (editor.getPanelScale(), c.scale) << c.width << " x " << c.height;
        for (const auto* name : allChildren)
        {
            auto* ch = child (editor, name);
            ASSERT_NE (ch, nullptr) << name;
            const auto design = BrevaneEditor::designBoundsOf (name).toFloat();
            const auto expected = juce::Rectangle<float> (c.offsetX + design.getX() * c.scale, c.offsetY + design.getY() * c.scale,
                                                          design.getWidth() * c.scale, design.getHeight() * c.scale);
            const auto shown = shownBounds (editor, *ch);
            EXPECT_NEAR (shown.getX(), expected.getX(), 1.0e-3) << name << " at " << c.width << " x " << c.height;
            EXPECT_NEAR (shown.getY(), expected.getY(), 1.0e-3) << name << " at " << c.width << " x " << c.height;
            EXPECT_NEAR (shown.getWidth(), expected.getWidth(), 1.0e-3) << name << " at " << c.width << " x " << c.height;
            EXPECT_NEAR (shown.getHeight(), expected.getHeight(), 1.0e-3) << name << " at " << c.width << " x " << c.height;
            EXPECT_TRUE (editor.getLocalBounds().toFloat().expanded (1.0e-3f).contains (shown) || ch->getName() == "Next Preset Button")
                << name << " leaves the window at " << c.width << " x " << c.height;
        }
    }
}

// A host's window wider than the panel: the spare area is filled plainly and the panel is
// drawn whole, centred, never stretched.
TEST_F (EditorTest, AWiderWindowShowsThePanelWholeAndCentred)
{
    BrevaneEditor editor (processor);
    editor.setSize (392, 630);
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);

    // The left and right margins are one flat colour; the panel's first and last columns show
    // the background's own first and last columns (where no control lies over them).
    const auto spare = shot.getPixelAt (0, 300);
    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 45, 629 }, std::pair { 346, 0 }, std::pair { 391, 300 } })
        EXPECT_EQ (shot.getPixelAt (x, y), spare) << x << ", " << y;
    for (const auto y : { 100, 250, 520 })
    {
        EXPECT_EQ (shot.getPixelAt (46, y).getARGB(), background.getPixelAt (0, y).getARGB()) << y;
        EXPECT_EQ (shot.getPixelAt (345, y).getARGB(), background.getPixelAt (299, y).getARGB()) << y;
    }
}

// Every width the corner allows reopens exactly, however often the window is reopened.
TEST_F (EditorTest, EveryWidthReopensExactly)
{
    std::vector<int> drifted;
    for (int width = 150; width <= 450; ++width)
    {
        {
            BrevaneEditor editor (processor);
            auto bounds = juce::Rectangle<int> (0, 0, width, 3 * width); // the corner dragged: the width leads
            editor.getConstrainer()->checkBounds (bounds, editor.getBounds(), {}, false, false, true, true);
            editor.setSize (bounds.getWidth(), bounds.getHeight());
            if (editor.getWidth() != width || editor.getHeight() != static_cast<int> (std::lround (width * 2.1)))
                drifted.push_back (-width); // the corner itself missed the width
        }
        for (int reopen = 0; reopen < 3; ++reopen)
        {
            BrevaneEditor editor (processor);
            if (editor.getWidth() != width || editor.getHeight() != static_cast<int> (std::lround (width * 2.1)))
            {
                drifted.push_back (width);
                break;
            }
        }
    }
    EXPECT_TRUE (drifted.empty()) << drifted.size() << " widths drift, the first " << drifted.front();
}

TEST_F (EditorTest, AHostsSizeIsRememberedAsThePanelsScale)
{
    {
        BrevaneEditor editor (processor);
        editor.setSize (392, 630); // the panel stays at scale 1 in a wider window
    }
    EditorPreferences preferences;
    EXPECT_EQ (preferences.getSizeRatio(), 1.0);

    // A ratio no window may have opens at the nearest limit.
    storeWidth (900);
    BrevaneEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 450);
    EXPECT_EQ (editor.getHeight(), 945);
}

// The corner and hosts that ask through the constrainer keep the panel's proportion within
// the limits, from sizes that are not in proportion; a size asked in both directions at once
// (the corner, an LV2 host fitting the editor into its window) is fitted inside the area.
TEST_F (EditorTest, SizeRulesKeepTheAspectFromAnySize)
{
    BrevaneEditor editor (processor);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor.isResizable());
    editor.setSize (300, 630);

    struct Case { juce::Rectangle<int> asked; bool right, bottom; juce::Rectangle<int> got; };
    const Case cases[] = {
        { { 0, 0, 1000, 2100 }, true, true, { 0, 0, 450, 945 } },
        { { 0, 0, 100, 210 }, true, true, { 0, 0, 150, 315 } },
        { { 0, 0, 400, 840 }, true, true, { 0, 0, 400, 840 } },
        { { 0, 0, 392, 630 }, true, false, { 0, 0, 392, 823 } },  // one edge dragged leads
        { { 0, 0, 392, 630 }, true, true, { 0, 0, 300, 630 } },   // fitted inside: never taller than given
        { { 0, 0, 500, 700 }, true, true, { 0, 0, 333, 699 } },
        { { 0, 0, 250, 900 }, true, true, { 0, 0, 250, 525 } },
        { { 0, 0, 380, 700 }, false, true, { 0, 0, 333, 700 } },  // the bottom edge leads
    };
    for (const auto& c : cases)
    {
        auto bounds = c.asked;
        constrainer->checkBounds (bounds, editor.getBounds(), {}, false, false, c.bottom, c.right);
        EXPECT_EQ (bounds.getWidth(), c.got.getWidth()) << c.asked.toString() << (c.right ? " right" : "") << (c.bottom ? " bottom" : "");
        EXPECT_EQ (bounds.getHeight(), c.got.getHeight()) << c.asked.toString() << (c.right ? " right" : "") << (c.bottom ? " bottom" : "");
    }

    // The resize corner is there, in the window's corner, bound to the same rules.
    editor.setSize (333, 699);
    juce::ResizableCornerComponent* corner = nullptr;
    for (auto* c : editor.getChildren())
        if (auto* r = dynamic_cast<juce::ResizableCornerComponent*> (c))
            corner = r;
    ASSERT_NE (corner, nullptr);
    EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (333 - 18, 699 - 18, 18, 18));
    editor.setBoundsConstrained ({ 0, 0, 392, 630 });
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 300, 630));
}

// In an LV2 host the window is sized by the host alone: no corner of our own, and the editor
// takes whatever size the host gives, the panel fitted and centred inside it.
TEST_F (EditorTest, InAnLv2HostTheHostAloneSizesTheWindow)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    BrevaneProcessor lv2Processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (lv2Processor.wrapperType, juce::AudioProcessor::wrapperType_LV2);

    BrevaneEditor editor (lv2Processor);
    EXPECT_TRUE (editor.isResizable());
    for (auto* c : editor.getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (c), nullptr);

    // As JUCE's LV2 wrapper passes on the host's window size.
    struct Case { juce::Rectangle<int> asked; float scale; };
    const Case cases[] = {
        { { 0, 0, 392, 630 }, 1.0f },
        { { 0, 0, 500, 700 }, 700.0f / 630.0f }, // the height limits
        { { 0, 0, 100, 150 }, 150.0f / 630.0f }, // smaller than the corner allows: still whole
    };
    for (const auto& c : cases)
    {
        editor.setBoundsConstrained (c.asked);
        EXPECT_EQ (editor.getBounds(), c.asked);
        EXPECT_FLOAT_EQ (editor.getPanelScale(), c.scale) << c.asked.toString();
        const auto panelArea = editor.getLocalArea (&editor.getPanel(), editor.getPanel().getLocalBounds().toFloat());
        EXPECT_TRUE (editor.getLocalBounds().toFloat().expanded (1.0e-3f).contains (panelArea)) << c.asked.toString();
        EXPECT_NEAR (panelArea.getCentreX(), c.asked.getWidth() / 2.0f, 0.5f) << c.asked.toString();
        EXPECT_NEAR (panelArea.getCentreY(), c.asked.getHeight() / 2.0f, 0.5f) << c.asked.toString();
    }
}

// Every control against its own parameter, both ways, each with a value no other control has:
// two controls bound to each other's parameters would fail here.
TEST_F (EditorTest, EveryControlIsWiredToItsOwnParameter)
{
    BrevaneEditor editor (processor);
    struct Case { const char* control; const char* parameterId; };
    const Case cases[] = {
        { "Knob2", "knob2" }, { "Knob3", "knob3" }, { "Knob4", "knob4" }, { "Knob5", "knob5" }, { "Knob6", "knob6" },
        { "Knob7", "knob7" }, { "Knob9", "knob9" }, { "Knob10", "knob10" },
        { "Moog Button", "filter power" }, { "Drive Button", "drive power" }, { "Comp Button", "comp power" },
        { "oversamplingBox", "os" },
    };

    // A control's state as a normalised value of its parameter.
    const auto controlValue = [&] (const Case& c) -> float {
        auto& p = parameterObject (c.parameterId);
        auto* ch = child (editor, c.control);
        if (auto* slider = dynamic_cast<juce::Slider*> (ch))
            return p.convertTo0to1 (static_cast<float> (slider->getValue()));
        if (auto* button = dynamic_cast<juce::Button*> (ch))
            return button->getToggleState() ? 1.0f : 0.0f;
        if (auto* box = dynamic_cast<juce::ComboBox*> (ch))
            return p.convertTo0to1 (static_cast<float> (box->getSelectedItemIndex()));
        ADD_FAILURE() << c.control;
        return -1.0f;
    };

    // Host to controls: knobs at distinct positions, switches in a pattern no swap keeps.
    const float hostValues[] = { 0.11f, 0.23f, 0.37f, 0.41f, 0.53f, 0.67f, 0.79f, 0.83f, 1.0f, 0.0f, 1.0f, 2.0f / 3.0f };
    for (size_t i = 0; i < std::size (cases); ++i)
        parameterObject (cases[i].parameterId).setValueNotifyingHost (hostValues[i]);
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_NEAR (controlValue (cases[i]), parameterObject (cases[i].parameterId).getValue(), 1.0e-3) << cases[i].control;
    EXPECT_EQ (editor.getOversamplingBox().getText(), "4x");

    // Controls to host: moving one control moves its parameter and no other.
    for (const auto& c : cases)
    {
        std::vector<float> before;
        for (const auto& other : cases)
            before.push_back (parameterObject (other.parameterId).getValue());

        auto* ch = child (editor, c.control);
        if (auto* slider = dynamic_cast<juce::Slider*> (ch))
            slider->setValue (slider->getMinimum() + 0.95 * (slider->getMaximum() - slider->getMinimum()), juce::sendNotificationSync);
        else if (auto* button = dynamic_cast<juce::Button*> (ch))
            button->triggerClick();
        else if (auto* box = dynamic_cast<juce::ComboBox*> (ch))
            box->setSelectedItemIndex (0, juce::sendNotificationSync);
        settle();

        for (size_t j = 0; j < std::size (cases); ++j)
        {
            const auto now = parameterObject (cases[j].parameterId).getValue();
            if (&cases[j] == &c)
                EXPECT_GT (std::abs (now - before[j]), 0.05f) << c.control << " did not move " << c.parameterId;
            else
                EXPECT_FLOAT_EQ (now, before[j]) << c.control << " moved " << cases[j].parameterId;
        }
    }
}

TEST_F (EditorTest, KnobsReturnToTheirDefaultsAndShowTheirValueAsUsersReadIt)
{
    BrevaneEditor editor (processor);
    struct Case { const char* name; double defaultValue; const char* suffix; bool bubble; double shown; const char* text; };
    const Case cases[] = {
        { "Knob2", 1.5, "", true, 2.46, "2.5" },
        { "Knob3", 60.0, " Hz", true, 120.0, "120 Hz" },
        { "Knob4", 0.0, "", true, 0.707, "0.71" },
        { "Knob5", 20.0, " Hz", true, 60.3, "60 Hz" },
        { "Knob6", 0.0, "", false, 12.345, "12.3" },
        { "Knob7", 0.0, " %", true, 24.0, "24 %" },
        { "Knob9", 0.0, " dB", true, -7.5, "-7.5 dB" },
        { "Knob10", 0.0, " dB", true, -0.04, "0.0 dB" },
    };
    for (const auto& c : cases)
    {
        auto& k = knob (editor, c.name);
        EXPECT_TRUE (k.isDoubleClickReturnEnabled()) << c.name;
        EXPECT_NEAR (k.getDoubleClickReturnValue(), c.defaultValue, 1.0e-6) << c.name;
        EXPECT_EQ (k.getTextValueSuffix(), c.suffix) << c.name;
        EXPECT_EQ (k.getSliderStyle(), juce::Slider::RotaryVerticalDrag) << c.name;
        EXPECT_EQ (k.getTextBoxPosition(), juce::Slider::NoTextBox) << c.name;
        EXPECT_EQ (k.getTextFromValue (c.shown), c.text) << c.name;
    }
}

// The value bubble lives on the panel: it scales with it and stays inside the window.
TEST_F (EditorTest, TheValueBubbleScalesWithThePanel)
{
    for (const auto width : { 150, 300, 450 })
    {
        storeWidth (width);
        BrevaneEditor editor (processor);
        editor.setVisible (true);
        auto& wetDry = knob (editor, "Knob7");
        const auto centre = wetDry.getLocalBounds().getCentre().toFloat();
        wetDry.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            &wetDry, &wetDry, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false));
        juce::BubbleComponent* bubble = nullptr;
        for (auto* c : editor.getPanel().getChildren())
            if (auto* b = dynamic_cast<juce::BubbleComponent*> (c))
                bubble = b;
        ASSERT_NE (bubble, nullptr) << width;
        const auto shown = shownBounds (editor, *bubble);
        EXPECT_LT (shown.getWidth(), editor.getWidth() / 4.0f) << width;
        EXPECT_TRUE (editor.getLocalBounds().toFloat().contains (shown)) << width;
        EXPECT_NEAR (shown.getHeight() / editor.getPanelScale(), bubble->getHeight(), 1.0e-3) << width;
    }
}

// The delete button's transparent right half lies over the preset box: a click there opens the
// box and never deletes a preset; the button's face still deletes.
TEST_F (EditorTest, ClicksOnAPresetButtonsEmptyHalfReachTheBox)
{
    for (const auto width : { 300, 450 })
    {
        storeWidth (width);
        BrevaneEditor editor (processor);
        editor.setVisible (true); // as in its window: the hidden take no clicks
        const auto ratio = width / 300.0f;
        const auto at = [&] (int x, int y) { return editor.getComponentAt (juce::Point<float> (x * ratio, y * ratio).toInt()); };

        const auto inBox = [&] (juce::Component* c) { return c == &editor.getPresetBox() || editor.getPresetBox().isParentOf (c); };
        EXPECT_TRUE (inBox (at (70, 15))) << width;
        EXPECT_TRUE (inBox (at (84, 10))) << width;
        EXPECT_EQ (at (40, 15), child (editor, "Delete Button")) << width;
        EXPECT_EQ (at (10, 15), child (editor, "Save Button")) << width;
        EXPECT_EQ (at (250, 15), child (editor, "Previous Preset Button")) << width;
        EXPECT_EQ (at (290, 15), child (editor, "Next Preset Button")) << width;
    }
}

// Each preset button does its own action on the user's folder: a Delete wired to another
// action, or another button wired to Delete, fails here.
TEST_F (EditorTest, EachPresetButtonDoesItsOwnAction)
{
    auto& manager = processor.getPresetManager();
    const auto folder = manager.presetFolder;
    for (const auto* name : { "A", "B", "C" })
        manager.savePresetInternal (nullptr, folder.getChildFile (juce::String (name) + ".zez"));
    int saveDialogs = 0;
    manager.setSaveFileChooser ([&] (const juce::File&) {
        ++saveDialogs;
        return juce::File();
    });

    BrevaneEditor editor (processor);
    const auto current = [&] { return processor.getValueTreeState().state.getProperty ("Current_Selected_Preset").toString(); };
    const auto click = [&] (int button) {
        editor.getPresetButton (button).triggerClick();
        settle();
    };
    ASSERT_EQ (current(), "C"); // the last one saved

    enum { save, remove, previous, next };
    struct Step { int button; const char* presetAfter; int dialogsAfter; bool cExists; };
    const Step steps[] = {
        { previous, "B", 0, true },
        { next, "C", 0, true },
        { save, "C", 1, true },      // asks for a name; cancelled, nothing changes
        { remove, "", 1, false },    // removes the preset shown, and only that one
    };
    for (const auto& s : steps)
    {
        click (s.button);
        EXPECT_EQ (current().isEmpty() ? juce::String() : current(), juce::String (s.presetAfter)) << s.button;
        EXPECT_EQ (saveDialogs, s.dialogsAfter) << s.button;
        EXPECT_EQ (folder.getChildFile ("C.zez").existsAsFile(), s.cExists) << s.button;
        EXPECT_TRUE (folder.getChildFile ("A.zez").existsAsFile() && folder.getChildFile ("B.zez").existsAsFile()) << s.button;
    }
}

// With blocks running on another thread and the editor on screen, the needle and meters move by themselves.
TEST_F (EditorTest, MetersAndNeedleFollowAudioFromAnotherThread)
{
    setParameter ("knob6", 24.0f);
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    // On screen, as in a host.
    BrevaneEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);
    const auto needleAtRest = editor.getGainReductionMeter().getShownFrame();
    EXPECT_EQ (editor.getMeter (true).getRmsStrip (0).getShownFrame(), 0);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (! stop)
        {
            for (int i = 0; i < 256; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, i, 0.9f * static_cast<float> (std::sin (phase)));
            processor.processBlock (block, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    // Up to five seconds: a loaded machine may run the audio thread late.
    for (int i = 0; i < 250 && (editor.getMeter (true).getRmsStrip (0).getShownFrame() == 0
                                || editor.getGainReductionMeter().getShownFrame() == needleAtRest);
         ++i)
        settle (20);
    stop = true;
    audio.join();

    EXPECT_GT (editor.getMeter (true).getRmsStrip (0).getShownFrame(), 0);
    EXPECT_GT (editor.getMeter (true).getPeakStrip (1).getShownFrame(), 0);
    EXPECT_GT (editor.getMeter (false).getRmsStrip (1).getShownFrame(), 0);
    EXPECT_LT (editor.getGainReductionMeter().getShownFrame(), needleAtRest);
    processor.releaseResources();
}

// The window at scale 1 with the meters and needle at work, compared with the picture in docs/.
// BREVANE_UPDATE_SNAPSHOT=1 rewrites that picture.
// An idle window stops its frame timer; a repaint after that must still reach the screen.
TEST_F (EditorTest, AWindowThatWentIdleStillRepaints)
{
    struct PaintCounter : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    BrevaneEditor editor (processor);
    PaintCounter counter;
    editor.addAndMakeVisible (counter);
    counter.setBounds (0, 0, 10, 10);
    editor.addToDesktop (0);
    editor.setVisible (true);

    // An idle window lets go of its image after three seconds, and then sleeps.
    settle (3500);
    for (int round = 0; round < 2; ++round)
    {
        const auto before = counter.paints;
        counter.repaint();
        for (int i = 0; i < 50 && counter.paints == before; ++i)
            settle (20);
        EXPECT_GT (counter.paints, before) << "round " << round;
    }
}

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
    editor.getMeter (true).refresh();
    editor.getMeter (false).refresh();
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
    EXPECT_EQ (editor.getGainReductionMeter().getShownFrame(), FilmStripComponent::frameForValue (processor.gainReductionNeedle, 96));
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
