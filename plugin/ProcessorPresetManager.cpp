#include "ProcessorPresetManager.h"

namespace
{
constexpr int writeBufferBytes = 16384;
const char* const defaultPresetName = "Default";
const char* const newPresetName = "New Preset";
} // namespace

ProcessorPresetManager::ProcessorPresetManager (juce::AudioProcessor& processorToUse,
                                                juce::AudioProcessorValueTreeState& parameterTree,
                                                const juce::File& folder)
    : processor (processorToUse), valueTreeState (parameterTree), presetFolder (folder)
{
    valueTreeState.state.setProperty (currentPresetId, defaultPresetName, nullptr);
    valueTreeState.state.setProperty (modifiedFlagId, false, nullptr);

    if (presetFolder == juce::File())
        return; // no folder: nothing on disk is created

    if (! presetFolder.exists())
        presetFolder.createDirectory(); // a failure leaves an empty preset menu, nothing more

    // Never overwrites a Default the user has changed; recreates a missing one with the
    // factory settings every parameter still holds at this point.
    const auto defaultFile = presetFolder.getChildFile (juce::String (defaultPresetName) + fileExtension);
    if (! defaultFile.existsAsFile())
        savePresetInternal (nullptr, defaultFile);
}

juce::File ProcessorPresetManager::getDefaultPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Sablecrest/Presets/Brevane/");
}

juce::File ProcessorPresetManager::proposeNewPresetFile() const
{
    return presetFolder.getNonexistentChildFile (newPresetName, fileExtension, true);
}

juce::File ProcessorPresetManager::showNativeSaveDialog (const juce::File& proposed)
{
    juce::FileChooser chooser ("Choose output file location...", proposed, "*.zez", true);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;

    if (chooser.showDialog (flags, nullptr))
        return chooser.getResult();

    return {};
}

void ProcessorPresetManager::savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file)
{
    if (file.getFullPathName().isEmpty())
    {
        file = askForSaveFile ? askForSaveFile (proposeNewPresetFile()) : juce::File();
        if (file.getFullPathName().isEmpty())
            return; // cancelled: nothing changes
    }

    // Pending parameter values reach the tree now, so that the change notifications they send
    // (which mark the preset modified) come before the flag is cleared, not after it.
    valueTreeState.copyState();

    auto& state = valueTreeState.state;
    state.setPropertyExcludingListener (listenerToExclude, currentPresetId, file.getFileNameWithoutExtension(), nullptr);
    state.setPropertyExcludingListener (listenerToExclude, modifiedFlagId, false, nullptr);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    if (blob.isEmpty())
        return;

    if (file.isDirectory())
        return; // nothing can be written there

    // The new content goes to a temporary file beside the old one, which is replaced only once
    // the write has succeeded: a full disk or a read-only folder never loses a preset. Its
    // name does not end in the preset extension, so an interrupted save never shows up as a
    // preset.
    juce::TemporaryFile temp (file, file.getSiblingFile ("." + file.getFileName() + ".saving")
                                        .getNonexistentSibling (false));
    {
        juce::FileOutputStream out (temp.getFile(), writeBufferBytes);
        if (! out.openedOk() || ! out.write (blob.getData(), blob.getSize()))
            return;

        out.flush();
        if (out.getStatus().failed())
            return;
    }

    // A short write (a full disk) is not always reported as an error: check what landed.
    if (temp.getFile().getSize() != static_cast<juce::int64> (blob.getSize()))
        return;

    temp.overwriteTargetFileWithTemporary();
}

bool ProcessorPresetManager::loadPresetFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    juce::MemoryBlock data;
    while (in.getPosition() < in.getTotalLength())
        if (in.readIntoMemoryBlock (data) == 0)
            break;

    // An empty block (an empty file, a folder named like a preset) holds no tree: nothing loads.
    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    return true;
}
