#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// Starting points built into the plug-in: read-only, present on every machine. Each gives a
// value for every parameter; the preset manager makes it a state in the format of a preset
// file.
class FactoryPresets
{
public:
    // Every parameter of the plug-in, in the units its range uses.
    struct Settings
    {
        const char* name;
        const char* purpose;
        float sideChainGain, sideChainFreqHz, sideChainQ, lowCutHz;
        float threshold, dryPercent, inputGainDb, outputGainDb;
        bool sideChainOn, autoGainOn, limiterOn;
        int oversamplingIndex; // 0..3 for 1x..8x
    };

    // The set the plug-in ships.
    static FactoryPresets builtIn();

    // No factory presets (a manager that lists only the user's folder).
    FactoryPresets() = default;
    explicit FactoryPresets (std::vector<Settings> presets) : settings (std::move (presets)) {}

    int size() const noexcept { return static_cast<int> (settings.size()); }
    const Settings& operator[] (int index) const { return settings[static_cast<size_t> (index)]; }
    juce::String getName (int index) const { return settings[static_cast<size_t> (index)].name; }

    // The index of the preset of that name, ignoring case; -1 when there is none.
    int indexOf (const juce::String& name) const;

    // A tree of the given type holding one PARAM child (id and value) per parameter, in the
    // order the processor creates them.
    juce::ValueTree getParameterTree (int index, const juce::Identifier& type) const;

private:
    std::vector<Settings> settings;
};
