#pragma once

#include "ProcessorPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

// The preset selector. Its menu mirrors the preset folder: each subfolder a submenu (first, in
// the order the file system lists them), then the level's ".zez" files sorted by path, numbered
// from 1 in menu order, with the manager's presetFiles in the same order. Picking an item loads
// it; the current preset's name gets a "*" once anything changes after it was loaded or saved.
// The editor's four preset buttons call save, delete, previous and next. Message thread only.
class PresetBox : public juce::ComboBox, private juce::ValueTree::Listener
{
public:
    // Asks the user for a preset to open when the file behind an item has gone; returns an
    // empty File when cancelled.
    using OpenFileChooser = std::function<juce::File (const juce::File& folder)>;

    explicit PresetBox (ProcessorPresetManager& presetManager);
    ~PresetBox() override;

    // Rebuilds the menu from the folder and shows the current preset; the box then reloads
    // the item it selected, as a pick would.
    void refreshMenu();

    void savePreset();
    void deletePreset();
    void previousPreset();
    void nextPreset();

    // Replaces the native "Choose preset..." dialog (tests answer it without a display).
    void setOpenFileChooser (OpenFileChooser chooser) { chooseMissingPreset = std::move (chooser); }

private:
    class DeferredCall : public juce::AsyncUpdater
    {
    public:
        explicit DeferredCall (std::function<void()> callback) : call (std::move (callback)) {}
        ~DeferredCall() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { call(); }

    private:
        std::function<void()> call;
    };

    void rebuildMenu (juce::NotificationType clearNotification);
    void populateMenu (juce::PopupMenu& menu, const juce::File& folder);
    void updateValueRefs();
    void loadSelectedPreset();
    void showModifiedMarker();
    void markModified();
    void followReplacedState();
    void applyChangesFromOtherThreads();
    juce::File fileForItemIndex (int index) const;
    static juce::File showNativeOpenDialog (const juce::File& folder);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    ProcessorPresetManager& presetManager;
    bool ignoreCallbacks = false;
    int nextItemId = 1;
    const juce::File presetFolder;
    const juce::String fileExtension;
    juce::Value modifiedValue, currentPresetValue;
    OpenFileChooser chooseMissingPreset { showNativeOpenDialog };
    juce::StringArray foldersBeingListed;

    // A host may save (which brings parameter values into the tree) or restore a state on a
    // thread of its own; the box catches up on the message thread.
    std::atomic<bool> parameterChangedElsewhere { false }, stateReplacedElsewhere { false };
    DeferredCall catchUp { [this] { applyChangesFromOtherThreads(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
