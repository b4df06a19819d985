/*
 * Holds the fourteen factory presets as one table of per-parameter values. builtIn wraps that
 * table in a FactoryPresets, and indexOf finds a row by name. getParameterTree turns one row into
 * a tree of PARAM children, one per parameter, in the shape the processor's state uses, so a
 * preset can be restored like any saved state. The table's column order must match the Settings
 * struct field by field, because each row is brace-initialised in that order.
 */
#include "FactoryPresets.h"

#include "Parameters.h"

namespace
{
// Threshold is how far below 0 dBFS (less the input gain) compression starts; wet/dry is the
// share of the unprocessed signal in the output. The compressor's ratio and timing are its own.
const std::vector<FactoryPresets::Settings> shipped {
    //  name                  purpose                                                       scGain scHz    scQ   loCut   thr    dry    in    out    sc     auto   limit  os
    { "Vocal Leveler",        "gentle levelling of a lead vocal, rumble cut",               1.5f,  60.0f,  0.0f, 80.0f,  14.0f, 0.0f,  0.0f, 0.0f,  false, true,  false, 1 },
    { "Vocal Up Front",       "a vocal held close and forward in a busy mix",               1.5f,  60.0f,  0.0f, 100.0f, 22.0f, 0.0f,  0.0f, 0.0f,  false, true,  false, 1 },
    { "Broadcast Voice",      "speech held at one level by the limiter, rumble cut",        1.5f,  60.0f,  0.0f, 100.0f, 16.0f, 0.0f,  0.0f, 0.0f,  false, true,  true,  2 },
    { "Bass Control",         "an even bass line, every note of about the same weight",     1.5f,  60.0f,  0.0f, 20.0f,  14.0f, 0.0f,  0.0f, -1.0f, false, true,  false, 1 },
    { "Bass Keyed Leveler",   "a bass levelled by its fundamental: the key hears below 90 Hz", 1.5f, 90.0f, 0.0f, 20.0f, 12.0f, 0.0f, 0.0f, -1.0f, true, true, false, 1 },
    { "Acoustic Guitar",      "strums evened out, the pick attack kept",                    1.5f,  60.0f,  0.0f, 70.0f,  19.0f, 0.0f,  0.0f, 0.0f,  false, true,  false, 1 },
    { "Piano",                "a wide dynamic range narrowed, a fifth left dry",            1.5f,  60.0f,  0.0f, 30.0f,  17.0f, 20.0f, 0.0f, 0.0f,  false, true,  false, 1 },
    { "Drum Bus Glue",        "a kit pulled together by 2 to 3 dB",                         1.5f,  60.0f,  0.0f, 20.0f,  11.0f, 0.0f,  0.0f, 0.0f,  false, true,  false, 1 },
    { "Parallel Drums",       "heavily squashed drums with half the dry kit beneath",       1.5f,  60.0f,  0.0f, 20.0f,  24.0f, 50.0f, 0.0f, 0.0f,  false, true,  false, 1 },
    { "Room Crush",           "room microphones crushed for size, some dry kept",           1.5f,  60.0f,  0.0f, 40.0f,  28.0f, 40.0f, 0.0f, 0.0f,  false, true,  false, 1 },
    { "Mix Bus Gentle",       "under 2 dB of gain reduction on a full mix",                 1.5f,  60.0f,  0.0f, 20.0f,  9.0f,  0.0f,  0.0f, 0.0f,  false, true,  false, 2 },
    { "Peak Catcher 4x",      "a limiter at 4x that holds a hot mix's peaks down",          1.5f,  60.0f,  0.0f, 20.0f,  8.0f,  0.0f,  0.0f, 0.0f,  false, false, true,  2 },
    { "Kick-Keyed Bus",       "a drum bus compressed by its kick: the key hears below 120 Hz", 2.0f, 120.0f, 0.3f, 20.0f, 8.0f, 0.0f, 0.0f, 0.0f, true, true, false, 1 },
    { "Low-End Pump",         "a mix pumping with its low notes, 30 % dry beneath",         2.5f,  80.0f,  0.5f, 20.0f,  10.0f, 30.0f, 0.0f, 0.0f,  true,  true,  false, 1 },
};
} // namespace

// The constructor takes its vector by value, so each call copies the whole table; callers may keep
// or change their copy freely.
FactoryPresets FactoryPresets::builtIn()
{
    return FactoryPresets (shipped);
}

// Searches linearly in table order and returns the first match, so "piano" gives 6 and "PIANO"
// gives 6 too. A name that is not in the table, or an empty name, gives -1.
int FactoryPresets::indexOf (const juce::String& name) const
{
    for (int i = 0; i < size(); ++i)
        if (getName (i).equalsIgnoreCase (name))
            return i;
    return -1;
}

juce::ValueTree FactoryPresets::getParameterTree (int index, const juce::Identifier& type) const
{
    // The index is not checked here: it must lie between 0 and size() − 1, since operator[]
    // indexes the vector without a bounds check.
    const auto& s = (*this)[index];
    namespace ID = Parameters::ID;
    // Switches become 1.0 or 0.0, and the oversampling index becomes a plain number; Broadcast
    // Voice, for example, yields limiterOn 1.0 and oversampling 2.0. ID::knob8 takes 100.0 in
    // every preset, whatever the row holds.
    const std::pair<const char*, double> values[] = {
        { ID::sideChainGain, s.sideChainGain }, { ID::sideChainFreq, s.sideChainFreqHz }, { ID::sideChainQ, s.sideChainQ },
        { ID::lowCutFreq, s.lowCutHz }, { ID::threshold, s.threshold }, { ID::wetDry, s.dryPercent },
        { ID::knob8, 100.0 }, { ID::inputGain, s.inputGainDb }, { ID::outputGain, s.outputGainDb },
        { ID::sideChainOn, s.sideChainOn ? 1.0 : 0.0 }, { ID::autoGainOn, s.autoGainOn ? 1.0 : 0.0 },
        { ID::limiterOn, s.limiterOn ? 1.0 : 0.0 }, { ID::oversampling, static_cast<double> (s.oversamplingIndex) },
    };

    // The caller chooses the tree's type, so the result can match the type the processor's state
    // carries.
    juce::ValueTree tree (type);
    // Children are appended in the array's order, which sets the order of the PARAM entries in the
    // returned tree.
    for (const auto& [id, value] : values)
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
    return tree;
}
