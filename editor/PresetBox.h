#pragma once

#include "ProcessorPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

// The preset selector. Its menu shows the manager's listing of the preset folder (each
// subfolder a submenu, then the level's presets) and last a "Factory" submenu of the built-in
// presets, numbered from 1 in menu order, so item i is the manager's presetFiles[i] and the
// items past those are the factory presets. Picking an item loads it; the current preset's name gets a "*"
// once anything changes after it was loaded or saved. The editor's four preset buttons call
// save, delete, previous and next. Problems (a failed save, a file that is no preset, a folder
// too large to list) are shown to the user. Message thread only, but a host may save or
// restore the state on another thread: the box then catches up on the message thread.
class PresetBox : public juce::ComboBox, private juce::ValueTree::Listener
{
public:
    // Asks the user for a preset to open when the file behind an item has gone; returns an
    // empty File when cancelled.
    using OpenFileChooser = std::function<juce::File (const juce::File& folder)>;

    // Tells the user what went wrong (tests read it without a display).
    using MessageShower = std::function<void (const juce::String& message)>;

    explicit PresetBox (ProcessorPresetManager& presetManager, MessageShower messageShower = showNativeMessage);
    ~PresetBox() override;

    // Lists the folder again and shows the current preset; the box then reloads the item it
    // selected, as a pick would.
    void refreshMenu();

    void savePreset();
    void deletePreset();
    void previousPreset();
    void nextPreset();

    // Replaces the native "Choose preset..." dialog (tests answer it without a display).
    void setOpenFileChooser (OpenFileChooser chooser) { chooseMissingPreset = std::move (chooser); }

    // An open menu is drawn by the box's look-and-feel: it closes when that goes.
    void lookAndFeelChanged() override;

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
    void addFolder (juce::PopupMenu& menu, const PresetListing::Folder& folder, int& nextItemId);
    void addFactoryPresets (juce::PopupMenu& menu, int& nextItemId);
    void showCurrentPreset();
    void showModifiedMarker (const juce::String& stateName);
    void loadSelectedPreset();
    void applyChangesFromOtherThreads();
    juce::File fileForItemIndex (int index) const;
    static juce::File showNativeOpenDialog (const juce::File& folder);
    static void showNativeMessage (const juce::String& message);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    ProcessorPresetManager& presetManager;
    const juce::File presetFolder;
    bool ignoreCallbacks = false; // read and written on the message thread only
    OpenFileChooser chooseMissingPreset { showNativeOpenDialog };
    MessageShower showMessage;
    juce::String listingProblemShown;

    // Set on a host's thread, applied on the message thread.
    std::atomic<bool> parameterChangedElsewhere { false }, stateReplacedElsewhere { false };
    DeferredCall catchUp { [this] { applyChangesFromOtherThreads(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
