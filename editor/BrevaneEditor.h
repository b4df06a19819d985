#pragma once

#include "BrevaneProcessor.h"
#include "EditorPreferences.h"
#include "FilmStripButton.h"
#include "FilmStripComponent.h"
#include "FilmStripKnobLookAndFeel.h"
#include "FilmStripSwitch.h"
#include "MeterComponent.h"
#include "PresetBox.h"
#include "PresetLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The plug-in window: one 300 × 630 panel drawn from pre-rendered artwork, every control at a
// fixed place on it and bound to its parameter by ID. The window scales uniformly
// between half and one and a half times that size; each child keeps its panel bounds and is
// drawn through a scaling transform, so no artwork is redrawn on resize. The scale is kept in
// the preferences file.
class BrevaneEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = EditorPreferences::designWidth;
    static constexpr int designHeight = EditorPreferences::designHeight;
    static constexpr int minWidth = 150, maxWidth = 450;
    static constexpr int numKnobs = 8;

    explicit BrevaneEditor (BrevaneProcessor&);
    ~BrevaneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The design's place of each child, before scaling.
    static juce::Rectangle<int> designBoundsOf (const juce::String& childName);

    PresetBox& getPresetBox() { return presetBox; }
    juce::ComboBox& getOversamplingBox() { return oversamplingBox; }
    FilmStripComponent& getGainReductionMeter() { return gainReductionMeter; }
    MeterComponent& getMeter (bool input) { return input ? inputMeter : outputMeter; }

private:
    void layOutChild (juce::Component& child, juce::Rectangle<int> designBounds, float scale);

    juce::Image background;
    BrevaneProcessor& audioProcessor;
    PresetBox presetBox;

    CustomLookAndFeel smallKnobLook;
    CustomLookAndFeel2 mediumKnobLook;
    CustomLookAndFeel3 largeKnobLook;
    PresetLookAndFeel presetLook;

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

    EditorPreferences preferences;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevaneEditor)
};
