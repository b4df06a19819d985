/*
 * Builds the plug-in window from two placement tables: knobPlaces gives each knob its name,
 * parameter, look, artwork bounds, value bubble and suffix, and childPlaces gives the bounds of
 * every other child by name or ID. The constructor first creates every control and adds it to the
 * panel, then places each child through designBoundsOf, and only after that attaches the controls
 * to the value tree state by parameter ID. The window's first size comes from the stored ratio;
 * resized refits the panel and stores the width back; a timer refreshes the needle and meters. The
 * destructor stops the timer and clears each control's look.
 */
#include "BrevaneEditor.h"

#include "PanelComponent.h"
#include "PanelGeometry.h"
#include "Parameters.h"

#include <cmath>

namespace
{
using Role = FilmStripKnobLookAndFeel::Role;

// One knob's fixed data; its index in knobPlaces is also its index in knobs and knobAttachments.
struct KnobPlace
{
    const char* name;
    const char* parameterId;
    // Chooses which of the three knob looks draws it.
    Role role;
    panel::Rect bounds; // the frame size of its strip
    // Whether dragging shows the value in a popup on the panel.
    bool valueBubble;
    // Appended to the slider's value text; an empty suffix shows the bare number.
    const char* suffix;
};

// In creation order; later children lie on top of earlier ones.
const std::array<KnobPlace, BrevaneEditor::numKnobs> knobPlaces { {
    { "Knob2", Parameters::ID::sideChainGain, Role::small, panel::kKnobSidechainGain, true, "" },
    { "Knob6", Parameters::ID::threshold, Role::large, panel::kKnobCompress, false, "" },
    { "Knob5", Parameters::ID::lowCutFreq, Role::medium, panel::kKnobLoCut, true, " Hz" },
    { "Knob3", Parameters::ID::sideChainFreq, Role::small, panel::kKnobSidechainFreq, true, " Hz" },
    { "Knob4", Parameters::ID::sideChainQ, Role::small, panel::kKnobSidechainQ, true, "" },
    { "Knob7", Parameters::ID::wetDry, Role::small, panel::kKnobWetDry, true, " %" },
    { "Knob9", Parameters::ID::inputGain, Role::small, panel::kKnobInput, true, " dB" },
    { "Knob10", Parameters::ID::outputGain, Role::small, panel::kKnobMakeUp, true, " dB" },
} };

// Placement of a child that is not a knob, matched against its component name, or against its ID
// where the name is empty.
struct ChildPlace
{
    const char* name;
    panel::Rect bounds;
};

// Every other child, by component name (the preset box, selector and displays by ID).
const ChildPlace childPlaces[] = {
    { "Moog Button", panel::kSwitchSidechain },
    { "Drive Button", panel::kSwitchAuto },
    { "Comp Button", panel::kSwitchCompLimit },
    { "Save Button", panel::kSaveButton },
    { "Delete Button", panel::kDeleteButton },
    { "Previous Preset Button", panel::kPreviousButton },
    { "Next Preset Button", panel::kNextButton },
    { "presetBox", panel::kPresetBox },
    { "oversamplingBox", panel::kOversamplingBox },
    { "gainReductionMeter", panel::kVuNeedle },
    { "inputMeter", panel::kInputMeter },
    { "outputMeter", panel::kOutputMeter },
};

// Given to the needle, which sets it on the graphics before drawing its frame; 1.0 draws it fully
// opaque.
constexpr float needleOpacity = 1.0f;

// True only for the LV2 wrapper; the constructor uses it both to let the constrainer take any size
// and to hide the resize corner.
bool resizedByHostOnly (const juce::AudioProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_LV2;
}

// Whatever a host's window adds around the panel is filled plainly, in the panel's own dark.
const juce::Colour spareAreaColour { 0xff151515 };
} // namespace

// Knobs are searched before other children, so a name in both tables gets the knob's place; an
// unknown name gives an empty rectangle, which the constructor takes as leaving the child where it
// is. For example, "Knob6" gives the bounds of panel::kKnobCompress.
juce::Rectangle<int> BrevaneEditor::designBoundsOf (const juce::String& childName)
{
    for (const auto& knob : knobPlaces)
        if (childName == knob.name)
            return PanelComponent::boundsOf (knob.bounds);
    for (const auto& child : childPlaces)
        if (childName == child.name)
            return PanelComponent::boundsOf (child.bounds);
    return {};
}

BrevaneEditor::BrevaneEditor (BrevaneProcessor& p)
    : juce::AudioProcessorEditor (p),
      presetBox (p.getPresetManager()),
      gainReductionMeter (p.gainReductionNeedle, needleOpacity),
      inputMeter (p.levelInLeft, p.levelInRight),
      outputMeter (p.levelOutLeft, p.levelOutRight)
{
    // The panel goes in first so every control can be its child and be scaled with its transform.
    addAndMakeVisible (panel);

    // Knob i is built from knobPlaces[i], so the table's order decides which knobs lie above
    // others.
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& place = knobPlaces[i];
        auto& knob = knobs[i];
        knob = std::make_unique<juce::Slider> (place.name);
        panel.addAndMakeVisible (*knob);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Small and medium roles pick their own looks; any other role falls to largeKnobLook.
        knob->setLookAndFeel (place.role == Role::small ? &smallKnobLook : place.role == Role::medium ? &mediumKnobLook : &largeKnobLook);
        // The bubble lives on the panel, so it scales with it and stays inside the window.
        if (place.valueBubble)
            knob->setPopupDisplayEnabled (true, false, &panel);
        knob->setTextValueSuffix (place.suffix);
    }

    // The needle's artwork holds panel::kVuFrames frames from the top down; setting it also picks
    // the frame for the current value.
    gainReductionMeter.setFilmStrip (FilmStrip ("vuNeedle", panel::kVuFrames, FilmStrip::Layout::stacked));

    // designBoundsOf reaches these children by ID when their names are empty.
    gainReductionMeter.setComponentID ("gainReductionMeter");
    inputMeter.setComponentID ("inputMeter");
    outputMeter.setComponentID ("outputMeter");
    presetBox.setComponentID ("presetBox");
    oversamplingBox.setComponentID ("oversamplingBox");

    // Added after the knobs, so these displays lie above them.
    for (auto* display : std::initializer_list<juce::Component*> { &gainReductionMeter, &inputMeter, &outputMeter, &presetBox })
        panel.addAndMakeVisible (*display);
    presetBox.setLookAndFeel (&presetLook);

    const std::pair<FilmStripButton*, const char*> buttons[] = {
        { &saveButton, "buttonSave" },
        { &deleteButton, "buttonDelete" },
        { &previousButton, "buttonPrevious" },
        { &nextButton, "buttonNext" },
    };
    for (const auto& [button, artwork] : buttons)
    {
        button->buttonStrip = FilmStrip (artwork, 2, FilmStrip::Layout::sideBySide);
        panel.addAndMakeVisible (*button);
    }
    // Each preset button only forwards its click to the preset box, which does the work.
    saveButton.onClick = [this] { presetBox.savePreset(); };
    deleteButton.onClick = [this] { presetBox.deletePreset(); };
    previousButton.onClick = [this] { presetBox.previousPreset(); };
    nextButton.onClick = [this] { presetBox.nextPreset(); };

    const std::pair<FilmStripSwitch*, const char*> switches[] = {
        { &sidechainSwitch, "switchSidechain" },
        { &autoGainSwitch, "switchAuto" },
        { &compLimitSwitch, "switchCompLimit" },
    };
    for (const auto& [toggle, artwork] : switches)
    {
        toggle->buttonStrip = FilmStrip (artwork, 2, FilmStrip::Layout::sideBySide);
        panel.addAndMakeVisible (*toggle);
    }

    // Item IDs start at 1 because a combo box treats ID 0 as no selection.
    oversamplingBox.addItemList (p.getOversamplingChoices(), 1);
    panel.addAndMakeVisible (oversamplingBox);
    oversamplingBox.setLookAndFeel (&presetLook);

    // Placement runs only after every child has been added, so none is missed; a child in neither
    // table keeps its current bounds.
    for (auto* child : panel.getChildren())
        if (const auto bounds = designBoundsOf (child->getName().isNotEmpty() ? child->getName() : child->getComponentID()); ! bounds.isEmpty())
            child->setBounds (bounds);

    auto& tree = p.getValueTreeState();
    // knobAttachments[i] binds knobs[i] to knobPlaces[i].parameterId; each attachment also sets
    // its knob to the parameter's current value.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, knobPlaces[i].parameterId, *knobs[i]);

    const std::pair<const char*, juce::Button*> switchParameters[] = {
        { Parameters::ID::sideChainOn, &sidechainSwitch },
        { Parameters::ID::autoGainOn, &autoGainSwitch },
        { Parameters::ID::limiterOn, &compLimitSwitch },
    };
    // switchParameters must hold as many entries as switchAttachments, three, since the loop
    // indexes both.
    for (size_t i = 0; i < switchAttachments.size(); ++i)
        switchAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            tree, switchParameters[i].first, *switchParameters[i].second);

    oversamplingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, Parameters::ID::oversampling, oversamplingBox);

    constrainer.setTakesAnySize (resizedByHostOnly (p));
    setConstrainer (&constrainer);

    // A hand-edited or foreign ratio never opens a window outside the limits.
    const auto ratio = juce::jlimit (panel::kMinScale, panel::kMaxScale, preferences.getSizeRatio());
    // LV2 hosts embed the window and size it themselves; a corner of ours could grow it past
    // what they show. There the window takes the host's size and the panel is fitted into it.
    setResizable (true, ! resizedByHostOnly (p));
    // For example, a ratio of 1.5 gives a width of 450 and the height panel::heightForWidth gives
    // for it.
    const auto size = EditorPreferences::sizeForRatio (ratio);
    // A changed size calls resized, which fits the panel and stores this width straight back.
    setSize (size.x, size.y);

    // The timer starts last, once every display has its strip and place.
    startTimer (FilmStripComponent::refreshIntervalMs);
}

BrevaneEditor::~BrevaneEditor()
{
    // Stopping the timer first keeps a callback from reaching displays that are being destroyed.
    stopTimer();
    for (auto& knob : knobs)
        knob->setLookAndFeel (nullptr);
    presetBox.setLookAndFeel (nullptr);
    // The open menu, if any, is closed before its look is cleared.
    oversamplingBox.hidePopup();
    oversamplingBox.setLookAndFeel (nullptr);
    setConstrainer (nullptr);
}

FilmStripButton& BrevaneEditor::getPresetButton (int index)
{
    FilmStripButton* const order[] = { &saveButton, &deleteButton, &previousButton, &nextButton };
    // Index 0 is save, 1 delete, 2 previous and 3 next; indices outside clamp to the nearest end,
    // so -1 gives save and 7 gives next.
    return *order[juce::jlimit (0, 3, index)];
}

float BrevaneEditor::getPanelScale() const
{
    return PanelComponent::scaleToFit (getWidth(), getHeight());
}

void BrevaneEditor::paint (juce::Graphics& g)
{
    // Fills the whole window; the panel, a child, is drawn over it.
    g.fillAll (spareAreaColour);
}

void BrevaneEditor::resized()
{
    // The panel keeps its design size; only its transform follows the window.
    panel.setTransform (PanelComponent::transformToFit (getWidth(), getHeight()));

    // The panel's own width in this window: the window's, unless a host made it wider than
    // the panel's proportion allows.
    const auto proportionalWidth = static_cast<int> (std::lround (getHeight() * static_cast<double> (panel::kWidth) / panel::kHeight));
    // For example, a host window of 600 × 630 gives proportionalWidth lround (630 × 300 / 630) =
    // 300, so 300 is stored and the ratio stays 1.0 rather than 2.0.
    preferences.storeWidth (juce::jmin (getWidth(), proportionalWidth));
}

void BrevaneEditor::timerCallback()
{
    // Timer callbacks run on the message thread, where repainting is allowed.
    gainReductionMeter.refresh();
    inputMeter.refresh();
    outputMeter.refresh();
}
