#include "PresetBox.h"

#include <filesystem>

namespace
{
constexpr const char* modifiedMarker = "*";

juce::String canonicalPath (const juce::File& folder)
{
    std::error_code error;
    const auto path = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? folder.getFullPathName() : juce::String (path.string());
}

// Orders presets by full path whatever the case of the letters, as users read a list of names.
struct PathIgnoringCase
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
    }
};

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

PresetBox::PresetBox (ProcessorPresetManager& manager)
    : juce::ComboBox (juce::String()),
      presetManager (manager),
      presetFolder (manager.presetFolder),
      fileExtension (manager.fileExtension)
{
    setTextWhenNothingSelected ("No Preset Selected");
    setTextWhenNoChoicesAvailable ("No Presets In Directory");
    onChange = [this] { loadSelectedPreset(); };

    updateValueRefs();
    presetManager.valueTreeState.state.addListener (this);
    refreshMenu();
}

PresetBox::~PresetBox()
{
    presetManager.valueTreeState.state.removeListener (this);
}

void PresetBox::updateValueRefs()
{
    auto& state = presetManager.valueTreeState.state;
    currentPresetValue.referTo (state.getPropertyAsValue (presetManager.currentPresetId, nullptr, true));
    modifiedValue.referTo (state.getPropertyAsValue (presetManager.modifiedFlagId, nullptr, true));
}

void PresetBox::refreshMenu()
{
    rebuildMenu (juce::sendNotificationAsync);
}

void PresetBox::rebuildMenu (juce::NotificationType clearNotification)
{
    presetManager.presetFiles.clear();
    clear (clearNotification);
    populateMenu (*getRootMenu(), presetFolder);
    nextItemId = 1;

    setText (currentPresetValue.toString(), juce::dontSendNotification);
    if (static_cast<bool> (modifiedValue.getValue()))
        showModifiedMarker();
}

void PresetBox::populateMenu (juce::PopupMenu& menu, const juce::File& folder)
{
    foldersBeingListed.add (canonicalPath (folder));
    juce::Array<juce::File> presets;
    PathIgnoringCase byPathIgnoringCase;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        if (file.hasFileExtension (fileExtension))
        {
            presets.addSorted (byPathIgnoringCase, file);
        }
        else if (file.isDirectory())
        {
            // A link back to a folder being listed would nest submenus without end: it shows
            // as an empty submenu.
            juce::PopupMenu subMenu;
            if (! foldersBeingListed.contains (canonicalPath (file)))
                populateMenu (subMenu, file);
            menu.addSubMenu (file.getFileNameWithoutExtension(), subMenu, true);
        }
    }
    foldersBeingListed.removeString (canonicalPath (folder));

    for (const auto& file : presets)
    {
        menu.addItem (nextItemId++, file.getFileNameWithoutExtension(), true, false);
        presetManager.presetFiles.add (file);
    }
}

juce::File PresetBox::fileForItemIndex (int index) const
{
    return juce::isPositiveAndBelow (index, presetManager.presetFiles.size()) ? presetManager.presetFiles[index] : juce::File();
}

// The picked item's name, or the state's own when no item is picked (a preset saved outside the
// folder, a project whose preset has gone), so the name never disappears behind the marker.
void PresetBox::showModifiedMarker()
{
    const auto index = getSelectedItemIndex();
    const auto name = index >= 0 ? getItemText (index) : currentPresetValue.toString();
    setText (name + modifiedMarker, juce::dontSendNotification);
}

void PresetBox::markModified()
{
    auto modified = presetManager.valueTreeState.state.getPropertyAsValue (presetManager.modifiedFlagId, nullptr, true);
    if (! static_cast<bool> (modified.getValue()))
        modified = true; // notifies valueTreePropertyChanged, which shows the marker
}

void PresetBox::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (ignoreCallbacks)
        return;

    if (! onMessageThread())
    {
        if (property != presetManager.modifiedFlagId && property != presetManager.currentPresetId)
        {
            parameterChangedElsewhere = true;
            catchUp.triggerAsyncUpdate();
        }
        return;
    }

    auto& state = presetManager.valueTreeState.state;

    if (property == presetManager.modifiedFlagId)
    {
        if (static_cast<bool> (state.getProperty (presetManager.modifiedFlagId)))
            showModifiedMarker();
        else
            setText (state.getProperty (presetManager.currentPresetId).toString(), juce::sendNotificationAsync);
    }
    else if (property == presetManager.currentPresetId)
    {
        state.getPropertyAsValue (presetManager.modifiedFlagId, nullptr, true) = false;
        refreshMenu();
    }
    else
    {
        markModified();
    }
}

// The host restored a state: the tree the two values referred to is gone.
void PresetBox::valueTreeRedirected (juce::ValueTree&)
{
    if (ignoreCallbacks)
        return;

    if (onMessageThread())
    {
        followReplacedState();
        return;
    }

    stateReplacedElsewhere = true;
    catchUp.triggerAsyncUpdate();
}

// Shows the restored state's preset and marker without loading anything: the restored values
// are the user's, whatever the preset file of that name now holds.
void PresetBox::followReplacedState()
{
    updateValueRefs();
    rebuildMenu (juce::dontSendNotification);
}

void PresetBox::applyChangesFromOtherThreads()
{
    if (stateReplacedElsewhere.exchange (false))
        followReplacedState();
    if (parameterChangedElsewhere.exchange (false))
        markModified();
}

void PresetBox::loadSelectedPreset()
{
    const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);

    const auto index = getSelectedItemIndex();
    if (index < 0)
        return;

    auto file = fileForItemIndex (index);
    if (file.getFullPathName().isEmpty() || ! file.exists())
    {
        if (auto chosen = chooseMissingPreset ? chooseMissingPreset (presetFolder) : juce::File(); chosen != juce::File())
            file = chosen;
    }

    if (presetManager.loadPresetFile (file))
        updateValueRefs();
}

juce::File PresetBox::showNativeOpenDialog (const juce::File& folder)
{
    juce::FileChooser chooser ("Choose preset...", folder, "*.zez", true);
    if (chooser.showDialog (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, nullptr))
        return chooser.getResult();
    return {};
}

void PresetBox::savePreset()
{
    presetManager.savePresetInternal (this, juce::File());
    refreshMenu();
}

void PresetBox::deletePreset()
{
    const auto file = fileForItemIndex (getSelectedItemIndex());
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return;

    file.deleteFile();
    modifiedValue = false;
    currentPresetValue = juce::String();
    refreshMenu();
    setSelectedId (0, juce::sendNotificationSync);
}

void PresetBox::previousPreset()
{
    auto index = getSelectedItemIndex();
    if (index <= 0)
        index = getNumItems();
    setSelectedId (getItemId (index - 1), juce::sendNotificationAsync);
}

void PresetBox::nextPreset()
{
    const auto count = getNumItems();
    if (count == 0)
        return;
    setSelectedId (getItemId ((getSelectedItemIndex() + 1) % count), juce::sendNotificationAsync);
}
