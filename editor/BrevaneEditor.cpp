#include "BrevaneEditor.h"

#include "Parameters.h"

#include <BinaryData.h>

namespace
{
enum class KnobStyle
{
    small,
    medium,
    large
};

struct KnobPlace
{
    const char* name;
    const char* parameterId;
    KnobStyle style;
    juce::Rectangle<int> bounds; // the frame size of its strip
    bool valueBubble;
    const char* suffix;
};

// In creation order; later children lie on top of earlier ones.
const std::array<KnobPlace, BrevaneEditor::numKnobs> knobPlaces { {
    { "Knob2", Parameters::ID::sideChainGain, KnobStyle::small, { 91, 580, 21, 22 }, true, "" },
    { "Knob6", Parameters::ID::threshold, KnobStyle::large, { 70, 333, 110, 116 }, false, "" },
    { "Knob5", Parameters::ID::lowCutFreq, KnobStyle::medium, { 199, 313, 52, 53 }, true, " Hz" },
    { "Knob3", Parameters::ID::sideChainFreq, KnobStyle::small, { 186, 580, 21, 22 }, true, " Hz" },
    { "Knob4", Parameters::ID::sideChainQ, KnobStyle::small, { 250, 580, 21, 22 }, true, "" },
    { "Knob7", Parameters::ID::wetDry, KnobStyle::small, { 213, 404, 21, 22 }, true, " %" },
    { "Knob9", Parameters::ID::inputGain, KnobStyle::small, { 45, 475, 21, 22 }, true, " dB" },
    { "Knob10", Parameters::ID::outputGain, KnobStyle::small, { 213, 473, 21, 22 }, true, " dB" },
} };

struct ChildPlace
{
    const char* name;
    juce::Rectangle<int> bounds;
};

// Every other child, by component name (the preset box, selector and displays by role).
const ChildPlace childPlaces[] = {
    { "Moog Button", { 23, 555, 41, 64 } },
    { "Drive Button", { 142, 502, 55, 31 } },
    { "Comp Button", { 98, 261, 108, 46 } },
    // A preset button is as wide as its two-frame image; its face fills the left half.
    { "Save Button", { 5, 7, 52, 21 } },
    { "Delete Button", { 33, 7, 52, 21 } },
    { "Previous Preset Button", { 242, 7, 52, 21 } },
    { "Next Preset Button", { 270, 7, 52, 21 } },
    { "presetBox", { 63, 4, 175, 25 } },
    { "oversamplingBox", { 163, 35, 75, 21 } },
    { "gainReductionMeter", { 50, 89, 201, 79 } },
    { "inputMeter", { 10, 294, 16, 147 } },
    { "outputMeter", { 278, 294, 16, 147 } },
};

constexpr std::size_t vuFrames = 96;
constexpr float needleOpacity = 1.0f;
constexpr double minRatio = 0.5, maxRatio = 1.5;

juce::Image imageFrom (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

juce::Rectangle<int> BrevaneEditor::designBoundsOf (const juce::String& childName)
{
    for (const auto& knob : knobPlaces)
        if (childName == knob.name)
            return knob.bounds;
    for (const auto& child : childPlaces)
        if (childName == child.name)
            return child.bounds;
    return {};
}

BrevaneEditor::BrevaneEditor (BrevaneProcessor& p)
    : juce::AudioProcessorEditor (p),
      background (imageFrom (BinaryData::background_png, BinaryData::background_pngSize)),
      audioProcessor (p),
      presetBox (p.getPresetManager()),
      gainReductionMeter (p.gainReductionNeedle, needleOpacity),
      inputMeter (p.levelInLeft, p.levelInRight),
      outputMeter (p.levelOutLeft, p.levelOutRight)
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& place = knobPlaces[i];
        auto& knob = knobs[i];
        knob = std::make_unique<juce::Slider> (place.name);
        addAndMakeVisible (*knob);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setLookAndFeel (place.style == KnobStyle::small    ? static_cast<juce::LookAndFeel*> (&smallKnobLook)
                              : place.style == KnobStyle::medium ? static_cast<juce::LookAndFeel*> (&mediumKnobLook)
                                                                 : static_cast<juce::LookAndFeel*> (&largeKnobLook));
        if (place.valueBubble)
            knob->setPopupDisplayEnabled (true, false, this);
        knob->setTextValueSuffix (place.suffix);
    }

    gainReductionMeter.setFilmStrip (imageFrom (BinaryData::vuNeedle_png, BinaryData::vuNeedle_pngSize), vuFrames);
    gainReductionMeter.startTimer (FilmStripComponent::refreshIntervalMs);

    gainReductionMeter.setComponentID ("gainReductionMeter");
    inputMeter.setComponentID ("inputMeter");
    outputMeter.setComponentID ("outputMeter");
    presetBox.setComponentID ("presetBox");
    oversamplingBox.setComponentID ("oversamplingBox");

    for (auto* display : std::initializer_list<juce::Component*> { &gainReductionMeter, &inputMeter, &outputMeter, &presetBox })
        addAndMakeVisible (*display);
    presetBox.setLookAndFeel (&presetLook);

    const std::pair<FilmStripButton*, juce::Image> buttons[] = {
        { &saveButton, imageFrom (BinaryData::buttonSave_png, BinaryData::buttonSave_pngSize) },
        { &deleteButton, imageFrom (BinaryData::buttonDelete_png, BinaryData::buttonDelete_pngSize) },
        { &previousButton, imageFrom (BinaryData::buttonPrevious_png, BinaryData::buttonPrevious_pngSize) },
        { &nextButton, imageFrom (BinaryData::buttonNext_png, BinaryData::buttonNext_pngSize) },
    };
    for (const auto& [button, image] : buttons)
    {
        button->buttonStrip = image;
        addAndMakeVisible (*button);
    }
    saveButton.onClick = [this] { presetBox.savePreset(); };
    deleteButton.onClick = [this] { presetBox.deletePreset(); };
    previousButton.onClick = [this] { presetBox.previousPreset(); };
    nextButton.onClick = [this] { presetBox.nextPreset(); };

    const std::pair<FilmStripSwitch*, juce::Image> switches[] = {
        { &sidechainSwitch, imageFrom (BinaryData::switchSidechain_png, BinaryData::switchSidechain_pngSize) },
        { &autoGainSwitch, imageFrom (BinaryData::switchAuto_png, BinaryData::switchAuto_pngSize) },
        { &compLimitSwitch, imageFrom (BinaryData::switchCompLimit_png, BinaryData::switchCompLimit_pngSize) },
    };
    for (const auto& [toggle, image] : switches)
    {
        toggle->buttonStrip = image;
        addAndMakeVisible (*toggle);
    }

    oversamplingBox.addItemList (p.getOversamplingChoices(), 1);
    addAndMakeVisible (oversamplingBox);
    oversamplingBox.setLookAndFeel (&presetLook);

    auto& tree = p.getValueTreeState();
    for (size_t i = 0; i < knobs.size(); ++i)
        knobAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, knobPlaces[i].parameterId, *knobs[i]);

    const std::pair<const char*, juce::Button*> switchParameters[] = {
        { Parameters::ID::sideChainOn, &sidechainSwitch },
        { Parameters::ID::autoGainOn, &autoGainSwitch },
        { Parameters::ID::limiterOn, &compLimitSwitch },
    };
    for (size_t i = 0; i < switchAttachments.size(); ++i)
        switchAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            tree, switchParameters[i].first, *switchParameters[i].second);

    oversamplingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, Parameters::ID::oversampling, oversamplingBox);

    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth) / designHeight);
    getConstrainer()->setSizeLimits (minWidth, minWidth * designHeight / designWidth, maxWidth, maxWidth * designHeight / designWidth);

    // A hand-edited or foreign ratio never opens a window outside the limits.
    const auto ratio = juce::jlimit (minRatio, maxRatio, preferences.getSizeRatio());
    setResizable (true, true);
    const auto size = EditorPreferences::sizeForRatio (ratio);
    setSize (size.x, size.y);
}

BrevaneEditor::~BrevaneEditor()
{
    for (auto& knob : knobs)
        knob->setLookAndFeel (nullptr);
    presetBox.setLookAndFeel (nullptr);
    oversamplingBox.setLookAndFeel (nullptr);
}

void BrevaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x00000000));
    g.setColour (juce::Colours::black);
    g.drawImage (background, 0, 0, getWidth(), getHeight(), 0, 0, designWidth, designHeight, false);
}

void BrevaneEditor::layOutChild (juce::Component& child, juce::Rectangle<int> designBounds, float scale)
{
    child.setBounds (designBounds);
    child.setTransform (juce::AffineTransform::scale (scale));
}

void BrevaneEditor::resized()
{
    const auto scale = static_cast<float> (getWidth()) / static_cast<float> (designWidth);
    preferences.storeWidth (getWidth());

    for (size_t i = 0; i < knobs.size(); ++i)
        layOutChild (*knobs[i], knobPlaces[i].bounds, scale);

    for (auto* child : std::initializer_list<juce::Component*> { &sidechainSwitch, &autoGainSwitch, &compLimitSwitch, &saveButton,
                                                                &deleteButton, &previousButton, &nextButton })
        layOutChild (*child, designBoundsOf (child->getName()), scale);

    for (auto* child : std::initializer_list<juce::Component*> { &presetBox, &oversamplingBox, &gainReductionMeter, &inputMeter, &outputMeter })
        layOutChild (*child, designBoundsOf (child->getComponentID()), scale);
}
