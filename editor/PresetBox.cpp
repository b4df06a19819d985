#include "PresetBox.h"

namespace
{
constexpr const char* modifiedMarker = "*";

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

PresetBox::PresetBox (ProcessorPresetManager& manager, MessageShower messageShower)
    : juce::ComboBox (juce::String()),
      presetManager (manager),
      presetFolder (manager.presetFolder),
      showMessage (std::move (messageShower))
{
    setTextWhenNothingSelected ("No Preset Selected");
    setTextWhenNoChoicesAvailable ("No Presets In Directory");
    onChange = [this] { loadSelectedPreset(); };

    {
        const juce::ScopedLock lock (presetManager.getStateLock());
        presetManager.valueTreeState.state.addListener (this);
    }
    refreshMenu();
}

PresetBox::~PresetBox()
{
    hidePopup();
    const juce::ScopedLock lock (presetManager.getStateLock());
    presetManager.valueTreeState.state.removeListener (this);
}

void PresetBox::lookAndFeelChanged()
{
    hidePopup();
    juce::ComboBox::lookAndFeelChanged();
}

void PresetBox::refreshMenu()
{
    rebuildMenu (juce::sendNotificationAsync);
}

void PresetBox::rebuildMenu (juce::NotificationType clearNotification)
{
    const auto& listing = presetManager.rescanPresets();
    clear (clearNotification);
    int nextItemId = 1;
    addFolder (*getRootMenu(), listing.getRoot(), nextItemId);
    addFactoryPresets (*getRootMenu(), nextItemId);
    showCurrentPreset();

    // Told once, not at every rebuild.
    if (listing.getProblem() != listingProblemShown)
    {
        listingProblemShown = listing.getProblem();
        if (listingProblemShown.isNotEmpty() && showMessage)
            showMessage (listingProblemShown);
    }
}

void PresetBox::addFolder (juce::PopupMenu& menu, const PresetListing::Folder& folder, int& nextItemId)
{
    for (const auto& subfolder : folder.subfolders)
    {
        juce::PopupMenu subMenu;
        addFolder (subMenu, subfolder, nextItemId);
        menu.addSubMenu (subfolder.name, std::move (subMenu), true);
    }

    for (const auto& file : folder.presets)
        menu.addItem (nextItemId++, presetManager.getPresetName (file), true, false);
}

// Last in the menu, so the folder's presets keep their numbers.
void PresetBox::addFactoryPresets (juce::PopupMenu& menu, int& nextItemId)
{
    const auto& factory = presetManager.getFactoryPresets();
    if (factory.size() == 0)
        return;

    juce::PopupMenu subMenu;
    for (int i = 0; i < factory.size(); ++i)
        subMenu.addItem (nextItemId++, factory.getName (i), true, false);
    menu.addSubMenu ("Factory", std::move (subMenu), true);
}

// Selects the file last loaded or saved when the state still names it, so that of two presets
// of one name the box shows (and Delete acts on) the one the user chose; otherwise the first
// item of the state's name.
void PresetBox::showCurrentPreset()
{
    juce::String name;
    bool modified = false;
    {
        const juce::ScopedLock lock (presetManager.getStateLock());
        const auto& state = presetManager.valueTreeState.state;
        name = state.getProperty (presetManager.currentPresetId).toString();
        modified = state.getProperty (presetManager.modifiedFlagId);
    }

    const auto chosen = presetManager.getCurrentPresetFile();
    const auto factoryIndex = presetManager.getCurrentFactoryPreset();
    const auto index = factoryIndex >= 0 && presetManager.getFactoryPresets().getName (factoryIndex) == name
                           ? presetManager.presetFiles.size() + factoryIndex
                       : presetManager.getPresetName (chosen) == name ? presetManager.getPresetListing().indexOf (chosen)
                                                                       : -1;
    if (index >= 0)
        setSelectedItemIndex (index, juce::dontSendNotification);
    else
        setText (name, juce::dontSendNotification);

    if (modified)
        showModifiedMarker (name);
}

juce::File PresetBox::fileForItemIndex (int index) const
{
    return juce::isPositiveAndBelow (index, presetManager.presetFiles.size()) ? presetManager.presetFiles[index] : juce::File();
}

// The picked item's name, or the state's own when no item is picked (a preset saved outside the
// folder, a project whose preset has gone), so the name never disappears behind the marker.
void PresetBox::showModifiedMarker (const juce::String& stateName)
{
    const auto index = getSelectedItemIndex();
    const auto name = index >= 0 ? getItemText (index) : stateName;
    setText (name + modifiedMarker, juce::dontSendNotification);
}

void PresetBox::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (! onMessageThread())
    {
        if (property != presetManager.modifiedFlagId && property != presetManager.currentPresetId)
        {
            parameterChangedElsewhere = true;
            catchUp.triggerAsyncUpdate();
        }
        return;
    }

    if (ignoreCallbacks)
        return;

    if (property == presetManager.modifiedFlagId)
    {
        if (static_cast<bool> (tree.getProperty (presetManager.modifiedFlagId)))
            showModifiedMarker (tree.getProperty (presetManager.currentPresetId).toString());
        else
            setText (tree.getProperty (presetManager.currentPresetId).toString(), juce::sendNotificationAsync);
    }
    else if (property == presetManager.currentPresetId)
    {
        presetManager.setPresetModified (false);
        refreshMenu();
    }
    else
    {
        // A parameter moved: the parameter tree writes its children only under its own lock,
        // the one copyState and replaceState take, and calls this while holding it. So the
        // flag is written here directly; taking the state lock now would take the two locks
        // in the opposite order to a host saving on another thread.
        auto root = tree.getParent().isValid() ? tree.getParent() : tree;
        if (! static_cast<bool> (root.getProperty (presetManager.modifiedFlagId)))
            root.setProperty (presetManager.modifiedFlagId, true, nullptr); // shows the marker
    }
}

// The host restored a state: the name and marker to show are the new state's.
void PresetBox::valueTreeRedirected (juce::ValueTree&)
{
    if (! onMessageThread())
    {
        stateReplacedElsewhere = true;
        catchUp.triggerAsyncUpdate();
        return;
    }

    if (! ignoreCallbacks)
        rebuildMenu (juce::dontSendNotification);
}

// Shows the restored state's preset and marker without loading anything: the restored values
// are the user's, whatever the preset file of that name now holds.
void PresetBox::applyChangesFromOtherThreads()
{
    if (stateReplacedElsewhere.exchange (false))
        rebuildMenu (juce::dontSendNotification);
    if (parameterChangedElsewhere.exchange (false))
        presetManager.setPresetModified (true);
}

void PresetBox::loadSelectedPreset()
{
    const auto index = getSelectedItemIndex();
    if (index < 0)
        return;

    if (const auto factoryIndex = index - presetManager.presetFiles.size(); factoryIndex >= 0)
    {
        ignoreCallbacks = true;
        const auto result = presetManager.loadFactoryPreset (factoryIndex);
        ignoreCallbacks = false;
        if (result.failed() && showMessage)
            showMessage (result.getErrorMessage());
        return;
    }

    auto file = fileForItemIndex (index);
    if (file.getFullPathName().isEmpty() || ! file.exists())
    {
        // The dialog runs a modal loop, in which the host may close the window.
        const juce::Component::SafePointer<PresetBox> self (this);
        const auto chosen = chooseMissingPreset ? chooseMissingPreset (presetFolder) : juce::File();
        if (self == nullptr || chosen == juce::File())
            return;
        file = chosen;
    }

    // The loaded state brings its own name and marker; the box keeps showing the picked item.
    ignoreCallbacks = true;
    const auto result = presetManager.loadPresetFile (file);
    ignoreCallbacks = false;

    if (result.failed() && showMessage)
        showMessage (result.getErrorMessage());
}

juce::File PresetBox::showNativeOpenDialog (const juce::File& folder)
{
    juce::FileChooser chooser ("Choose preset...", folder, "*.zez", true);
    if (chooser.showDialog (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, nullptr))
        return chooser.getResult();
    return {};
}

void PresetBox::showNativeMessage (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Presets", message);
}

void PresetBox::savePreset()
{
    // The save dialog runs a modal loop, in which the host may close the window.
    const juce::Component::SafePointer<PresetBox> self (this);
    const auto result = presetManager.savePresetInternal (this, juce::File());
    if (self == nullptr)
        return;

    if (result.failed())
    {
        if (showMessage)
            showMessage (result.getErrorMessage());
        return; // the old name and marker stay: nothing was saved
    }
    refreshMenu();
}

// A factory preset has no file: Delete does nothing there.
void PresetBox::deletePreset()
{
    const auto file = fileForItemIndex (getSelectedItemIndex());
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return;

    if (const auto result = presetManager.movePresetToTrash (file); result.failed())
    {
        if (showMessage)
            showMessage (result.getErrorMessage());
        return;
    }
    refreshMenu();
    setSelectedId (0, juce::sendNotificationSync);
}

void PresetBox::previousPreset()
{
    // With no presets the ID is 0, which only clears the shown name.
    setSelectedId (getItemId (presetManager.presetIndexBefore (getSelectedItemIndex())), juce::sendNotificationAsync);
}

void PresetBox::nextPreset()
{
    if (const auto index = presetManager.presetIndexAfter (getSelectedItemIndex()); index >= 0)
        setSelectedId (getItemId (index), juce::sendNotificationAsync);
}
