#pragma once

#include "FactoryPresets.h"
#include "PresetListing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Knows where presets live, lists, writes, loads and deletes them. A preset file holds exactly
// the processor's state blob, so presets and project states are interchangeable.
//
// The state's preset properties are written on the message thread; hosts may save and restore
// the state on threads of their own. Every write of those properties holds the processor's
// state lock, which its state calls hold too, so a host never reads or replaces the tree while
// it is being written.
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
                            const juce::File& folder,
                            juce::CriticalSection& processorStateLock,
                            FactoryPresets factory = FactoryPresets::builtIn());
    ~ProcessorPresetManager();

    // "Sablecrest/Presets/Brevane/" under the user's documents folder.
    static juce::File getDefaultPresetFolder();

    // Writes the current state to file, or asks for a file when file has an empty path; the
    // extension is added when the name lacks it. Only once the file is safely written does the
    // state name it as the current, unmodified preset (listenerToExclude is not told). A
    // cancelled dialog is no failure; a refused name or a failed write returns a message for
    // the user and changes nothing.
    juce::Result savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file);

    // Hands the file's exact bytes to the processor's setStateInformation and remembers the
    // file as the current preset's (a state holding a preset's name does not say which of
    // several files of that name it came from). Only a regular file no larger than any state can be is
    // read, and never with a blocking open. Fails with a message for the user when nothing was
    // read; a file that holds no state is read but changes nothing.
    juce::Result loadPresetFile (const juce::File& file);

    // Loads a factory preset as a preset file would load: its values, its name, not modified.
    juce::Result loadFactoryPreset (int index);

    // Moves the file to the desktop's trash; the state then names no preset.
    juce::Result movePresetToTrash (const juce::File& file);

    // The first of "New Preset.zez", "New Preset(2).zez", ... that does not exist yet.
    juce::File proposeNewPresetFile() const;

    // Replaces the native save dialog (tests answer it without a display).
    void setSaveFileChooser (SaveFileChooser chooser) { askForSaveFile = std::move (chooser); }

    // Walks the preset folder again; presetFiles then follows the new listing.
    const PresetListing& rescanPresets();
    const PresetListing& getPresetListing() const noexcept { return listing; }

    // The name shown to the user for a preset file.
    juce::String getPresetName (const juce::File& file) const { return file.getFileNameWithoutExtension(); }

    // The file last loaded or saved through this manager; an empty File after a delete, a
    // factory preset or before any. Whether the state still names it is for the caller to check.
    // A host may load a program on a thread of its own: these are read and written under the
    // state lock.
    juce::File getCurrentPresetFile() const;

    const FactoryPresets& getFactoryPresets() const noexcept { return factoryPresets; }

    // The factory preset last loaded, or -1 when the last preset loaded or saved was a file.
    int getCurrentFactoryPreset() const;

    // Presets in menu order: the folder's (presetFiles), then the factory presets. Next and
    // previous wrap around; with nothing selected (-1) next takes the first and previous the
    // last. -1 when there are no presets.
    int getNumPresets() const noexcept { return presetFiles.size() + factoryPresets.size(); }
    int presetIndexAfter (int index) const noexcept;
    int presetIndexBefore (int index) const noexcept;

    // The processor's state lock (see above).
    juce::CriticalSection& getStateLock() const noexcept { return stateLock; }

    // Marks the current preset modified (or not), notifying every listener but one.
    void setPresetModified (bool modified, juce::ValueTree::Listener* listenerToExclude = nullptr);

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::Identifier modifiedFlagId { "Preset_Has_Been_Modified" };
    const juce::Identifier currentPresetId { "Current_Selected_Preset" };
    juce::Array<juce::File> presetFiles; // the listing's presets, in menu order
    const juce::File presetFolder;
    const juce::String fileExtension { ".zez" };

private:
    static juce::File showNativeSaveDialog (const juce::File& proposed);
    juce::String describeFile (const juce::File& file) const;
    void setPresetProperties (juce::ValueTree::Listener* listenerToExclude, const juce::String& name);

    SaveFileChooser askForSaveFile { showNativeSaveDialog };
    const FactoryPresets factoryPresets;
    PresetListing listing;
    void rememberCurrent (const juce::File& file, int factoryPreset);

    juce::File currentPresetFile;
    int currentFactoryPreset = -1;
    juce::CriticalSection& stateLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessorPresetManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorPresetManager)
};
