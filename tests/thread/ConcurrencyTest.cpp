// The processor as hosts drive it from several threads at once: blocks on an audio thread
// while a second thread moves every parameter, switches the oversampling factor, saves and
// restores the state and loads presets, and a third thread saves and restores the state too.
// Built with ThreadSanitizer (scripts/test.sh) every unsynchronised access is a finding; in
// the ordinary build it still checks that the audio stays finite and nothing deadlocks.
#include "../plugin/ProcessorHarness.h"
#include "PresetBox.h"
#include "ProcessorPresetManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{
TEST (Concurrency, BlocksRunWhileOtherThreadsMoveParametersStateAndPresets)
{
    ProcessorHarness h;
    h.prepare (48000.0, 128);
    auto& processor = h.processor;

    const auto presetFolder = juce::File::createTempFile ("brevane-concurrency");
    presetFolder.createDirectory();
    ProcessorHarness other;
    other.set ("knob6", 24.0f);
    other.set ("os", 2.0f);
    juce::MemoryBlock presetState;
    other.processor.getStateInformation (presetState);
    const auto preset = presetFolder.getChildFile ("Loud.zez");
    ASSERT_TRUE (preset.replaceWithData (presetState.getData(), presetState.getSize()));

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, nonFinite { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        int t = 0;
        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample (c, i, sine (110.0 * (c + 1), 48000.0, t + i, 0.7f));
            t += 128;
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        ++nonFinite;
            ++blocks;
        }
    });

    std::thread restorer ([&]
    {
        juce::MemoryBlock state;
        while (! stop.load())
        {
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }
    });

    // This thread plays the host's message thread.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    juce::MemoryBlock saved;
    for (int round = 0; round < 300; ++round)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (unit (rng));
        processor.getValueTreeState().getParameter ("os")->setValueNotifyingHost (static_cast<float> (round % 4) / 3.0f);
        processor.getStateInformation (saved);
        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        if (round % 10 == 0)
            processor.getPresetManager().loadPresetFile (preset);
        std::this_thread::yield();
    }

    stop = true;
    audio.join();
    restorer.join();
    presetFolder.deleteRecursively();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (nonFinite.load(), 0);
}

// The preset box and manager work on the message thread (this one) while a host saves and
// restores the state on a thread of its own: loads, saves and parameter moves write the
// state's preset properties while the host reads and replaces the tree, and the box hears of
// the host's changes on the host's thread.
TEST (Concurrency, PresetBoxAndManagerWhileAHostSavesAndRestoresElsewhere)
{
    BrevaneProcessor processor;
    auto& manager = processor.getPresetManager();
    auto* threshold = processor.getValueTreeState().getParameter ("knob6");
    for (int i = 0; i < 4; ++i)
    {
        threshold->setValueNotifyingHost (0.2f * static_cast<float> (i));
        ASSERT_TRUE (manager.savePresetInternal (nullptr, manager.presetFolder.getChildFile ("P" + juce::String (i) + ".zez")).wasOk());
    }
    manager.setSaveFileChooser ([&] (const juce::File&) { return manager.presetFolder.getChildFile ("Saved.zez"); });
    PresetBox box (manager, [] (const juce::String&) {});

    std::atomic<bool> stop { false };
    std::thread host ([&]
    {
        juce::MemoryBlock state;
        while (! stop.load())
        {
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }
    });

    for (int round = 0; round < 200; ++round)
    {
        box.setSelectedItemIndex (round % box.getNumItems(), juce::sendNotificationSync);
        threshold->setValueNotifyingHost (static_cast<float> (round % 7) / 7.0f);
        processor.getValueTreeState().copyState(); // the tree learns of the move now
        if (round % 25 == 0)
            box.savePreset();
        if (round % 40 == 0)
            box.nextPreset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stop = true;
    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // The box shows what the state holds once the host is done.
    const auto& state = processor.getValueTreeState().state;
    const auto modified = static_cast<bool> (state.getProperty ("Preset_Has_Been_Modified"));
    EXPECT_EQ (box.getText().endsWith ("*"), modified) << box.getText();
    EXPECT_TRUE (box.getText().startsWith (state.getProperty ("Current_Selected_Preset").toString())) << box.getText();
    EXPECT_TRUE (manager.presetFolder.getChildFile ("Saved.zez").existsAsFile());
}
} // namespace
