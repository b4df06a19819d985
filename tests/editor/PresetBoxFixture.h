#pragma once

// A preset box on a real folder in the test's temporary home, its dialogs and messages
// answered through seams.
#include "BrevaneProcessor.h"
#include "PresetBox.h"

#include <gtest/gtest.h>

inline void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

class PresetBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Unique across the test processes ctest runs side by side.
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("presets-" + juce::Uuid().toString());
        folder.createDirectory();
        makeManager (FactoryPresets());
    }

    // Without factory presets the menu is exactly the folder.
    void makeManager (FactoryPresets factory)
    {
        box.reset();
        manager = std::make_unique<ProcessorPresetManager> (processor, processor.getValueTreeState(), folder, processor.getStateLock(),
                                                            std::move (factory));
        folder.getChildFile ("Default.zez").deleteFile(); // the tree below is the whole folder
    }

    void TearDown() override
    {
        box.reset();
        manager.reset();
        folder.deleteRecursively();
    }

    // The example tree: Drums/k, A, b, a text file, x.ZEZ and a folder named y.zez; each preset
    // holds its own threshold.
    void makeExampleTree()
    {
        folder.getChildFile ("Drums").createDirectory();
        writePreset ("Drums/k.zez", 3.0f);
        writePreset ("b.zez", 2.0f);
        writePreset ("A.zez", 1.0f);
        writePreset ("x.ZEZ", 4.0f);
        folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
        folder.getChildFile ("y.zez").createDirectory();
        setThreshold (0.0f);
    }

    void writePreset (const juce::String& path, float threshold)
    {
        setThreshold (threshold);
        folder.getChildFile (path).getParentDirectory().createDirectory();
        ASSERT_TRUE (manager->savePresetInternal (nullptr, folder.getChildFile (path)).wasOk()) << path;
    }

    void setThreshold (float value)
    {
        auto* p = processor.getValueTreeState().getParameter ("knob6");
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float threshold() { return processor.getValueTreeState().getRawParameterValue ("knob6")->load(); }

    // The tree learns of parameter moves on a timer; a test asks for them at once.
    void flushParameters() { processor.getValueTreeState().copyState(); }

    juce::String currentPreset() { return processor.getValueTreeState().state.getProperty ("Current_Selected_Preset").toString(); }
    bool modified() { return processor.getValueTreeState().state.getProperty ("Preset_Has_Been_Modified"); }

    PresetBox& openBox()
    {
        box = std::make_unique<PresetBox> (*manager, [this] (const juce::String& m) { messages.add (m); });
        return *box;
    }

    void pick (int itemId)
    {
        box->setSelectedId (itemId, juce::sendNotificationSync);
    }

    // Preset "A" (the menu's second item) loaded and changed, the box showing "A*", and no
    // message shown yet: where a save starts from.
    void loadAAndChangeIt()
    {
        pick (2);
        setThreshold (6.0f);
        flushParameters();
        ASSERT_EQ (box->getText(), "A*");
        messages.clear();
    }

    BrevaneProcessor processor;
    juce::File folder;
    std::unique_ptr<ProcessorPresetManager> manager;
    std::unique_ptr<PresetBox> box;
    juce::StringArray messages; // what the box told the user
};
