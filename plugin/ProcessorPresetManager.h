#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Knows where presets live and writes them. A preset file holds exactly the processor's state
// blob, so presets and project states are interchangeable. Message thread only.
class ProcessorPresetManager
{
public:
    // Asks the user where to save, starting at the proposed file; returns the chosen file, or
    // an empty File when the user cancels.
    using SaveFileChooser = std::function<juce::File (const juce::File& proposed)>;

    // Creates the folder and "Default.zez" if they are missing and names "Default" as the
    // current, unmodified preset. With an empty folder (File()) it touches no disk.
    ProcessorPresetManager (juce::AudioProcessor& processorToUse,
                            juce::AudioProcessorValueTreeState& parameterTree,
                            const juce::File& folder);

    // "Sablecrest/Presets/Brevane/" under the user's documents folder.
    static juce::File getDefaultPresetFolder();

    // Writes the current state to file, or asks for a file when file has an empty path. The
    // state names the file as the current, unmodified preset; listenerToExclude is not told.
    void savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file);

    // Hands the file's exact bytes to the processor's setStateInformation; a blob that is no
    // state changes nothing. Returns whether the file could be opened (the state tree may then
    // have been replaced, and whoever holds values bound to it must re-bind them).
    bool loadPresetFile (const juce::File& file);

    // The first of "New Preset.zez", "New Preset(2).zez", ... that does not exist yet.
    juce::File proposeNewPresetFile() const;

    // Replaces the native save dialog (tests answer it without a display).
    void setSaveFileChooser (SaveFileChooser chooser) { askForSaveFile = std::move (chooser); }

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::Identifier modifiedFlagId { "Preset_Has_Been_Modified" };
    const juce::Identifier currentPresetId { "Current_Selected_Preset" };
    juce::Array<juce::File> presetFiles; // filled by the preset box, in its menu order
    const juce::File presetFolder;
    const juce::String fileExtension { ".zez" };

private:
    static juce::File showNativeSaveDialog (const juce::File& proposed);

    SaveFileChooser askForSaveFile { showNativeSaveDialog };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorPresetManager)
};
