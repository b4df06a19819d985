#pragma once

#include "BrevaneProcessor.h"
#include "EditorPreferences.h"
#include "FilmStripButton.h"
#include "FilmStripComponent.h"
#include "FilmStripKnobLookAndFeel.h"
#include "FilmStripSwitch.h"
#include "MeterComponent.h"
#include "PanelComponent.h"
#include "PresetBox.h"
#include "PresetLookAndFeel.h"
#include "ProportionalSizeConstrainer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The plug-in window: one 300 × 630 panel drawn from pre-rendered artwork, every control at a
// fixed place on it and bound to its parameter by ID. The panel is scaled as a whole by the
// limiting side of whatever size the window has and centred in it, so the controls always sit
// where the artwork shows them; the user's corner and hosts that honour the size rules keep the
// window in proportion between half and one and a half times the design. The scale is kept in
// the preferences file.
class BrevaneEditor : public juce::AudioProcessorEditor,
                      private juce::Timer
{
public:
    static constexpr int numKnobs = 8;

    explicit BrevaneEditor (BrevaneProcessor&);
    ~BrevaneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The design's place of each control on the panel, by component name (or ID where the
    // name is empty).
    static juce::Rectangle<int> designBoundsOf (const juce::String& childName);

    // The panel and the scale it is shown at in this window.
    PanelComponent& getPanel() { return panel; }
    float getPanelScale() const;

    PresetBox& getPresetBox() { return presetBox; }
    juce::ComboBox& getOversamplingBox() { return oversamplingBox; }
    FilmStripComponent& getGainReductionMeter() { return gainReductionMeter; }
    MeterComponent& getMeter (bool input) { return input ? inputMeter : outputMeter; }
    FilmStripButton& getPresetButton (int index);

private:
    // The needle and meters take up the processor's levels every 33 ms; each repaints only
    // when what it shows changes, so a window at rest draws nothing.
    void timerCallback() override;

    // The looks outlive every control that uses them, the preset box and its menu included.
    FilmStripKnobLookAndFeel smallKnobLook { FilmStripKnobLookAndFeel::Role::small };
    FilmStripKnobLookAndFeel mediumKnobLook { FilmStripKnobLookAndFeel::Role::medium };
    FilmStripKnobLookAndFeel largeKnobLook { FilmStripKnobLookAndFeel::Role::large };
    PresetLookAndFeel presetLook;

    PresetBox presetBox;

    PanelComponent panel;

    FilmStripButton saveButton { "Save Button" }, deleteButton { "Delete Button" },
        previousButton { "Previous Preset Button" }, nextButton { "Next Preset Button" };
    FilmStripSwitch sidechainSwitch { "Moog Button" }, autoGainSwitch { "Drive Button" }, compLimitSwitch { "Comp Button" };
    juce::ComboBox oversamplingBox { juce::String() };

    std::array<std::unique_ptr<juce::Slider>, numKnobs> knobs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> knobAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 3> switchAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> oversamplingAttachment;

    FilmStripComponent gainReductionMeter;
    MeterComponent inputMeter, outputMeter;

    ProportionalSizeConstrainer constrainer;
    EditorPreferences preferences;


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevaneEditor)
};
