#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Every host parameter in one table: IDs, names, ranges, defaults and labels, in the order the
// host enumerates them. The processor builds its layout from it, the editor binds to the IDs
// and the tests read the expected metadata from it.
namespace Parameters
{
namespace ID
{
    inline constexpr const char* sideChainGain = "knob2";
    inline constexpr const char* sideChainFreq = "knob3";
    inline constexpr const char* sideChainQ = "knob4";
    inline constexpr const char* lowCutFreq = "knob5";
    inline constexpr const char* threshold = "knob6";
    inline constexpr const char* wetDry = "knob7";
    inline constexpr const char* knob8 = "knob8"; // exposed to hosts, read by nothing
    inline constexpr const char* inputGain = "knob9";
    inline constexpr const char* outputGain = "knob10";
    inline constexpr const char* sideChainOn = "filter power";
    inline constexpr const char* autoGainOn = "drive power";
    inline constexpr const char* limiterOn = "comp power";
    inline constexpr const char* oversampling = "os";
} // namespace ID

struct FloatSpec
{
    const char* id;
    const char* name;
    float start, end, interval, skew;
    float defaultValue;
    const char* label;   // the unit hosts show beside the value
    int displayDecimals; // the precision a user reads, in hosts' displays and the editor's bubbles
};

struct BoolSpec
{
    const char* id;
    const char* name;
    bool defaultValue;
    const char* label;
};

struct ChoiceSpec
{
    const char* id;
    const char* name;
    int defaultIndex;
    const char* label;
};

// Creation order: the nine knobs, the three switches, then the oversampling choice.
inline constexpr std::array<FloatSpec, 9> floats { {
    { ID::sideChainGain, "Sidechain Gain", 0.0f, 4.0f, 0.01f, 1.0f, 1.5f, "", 1 },
    { ID::sideChainFreq, "Sidechain Freq", 20.0f, 200.0f, 1.0f, 0.5f, 60.0f, "Hz", 0 },
    { ID::sideChainQ, "Sidechain Q", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, "", 2 },
    { ID::lowCutFreq, "Locut Freq", 20.0f, 100.0f, 0.1f, 0.3f, 20.0f, "Hz", 0 },
    { ID::threshold, "Threshold", 0.0f, 30.0f, 0.001f, 1.0f, 0.0f, "dB", 1 },
    { ID::wetDry, "wet/dry", 0.0f, 100.0f, 0.0001f, 1.0f, 0.0f, "%", 0 },
    { ID::knob8, "Knob8", 0.0f, 100.0f, 0.0001f, 1.0f, 100.0f, "%", 0 },
    { ID::inputGain, "Input Gain", -48.0f, 24.0f, 0.1f, 1.8f, 0.0f, "dB", 1 },
    { ID::outputGain, "Output Gain", -48.0f, 24.0f, 0.1f, 1.8f, 0.0f, "dB", 1 },
} };

inline constexpr std::array<BoolSpec, 3> bools { {
    { ID::sideChainOn, "Sidechain  on/off", false, "" },
    { ID::autoGainOn, "AutoGain on/off", false, "" },
    { ID::limiterOn, "CompLimit Switch", false, "" },
} };

inline constexpr ChoiceSpec oversamplingChoice { ID::oversampling, "OverSampling", 0, "" };

// Oversampling index 0..3 stands for the factor 2^index.
inline constexpr int maxOversamplingIndex = 3;

inline juce::NormalisableRange<float> rangeOf (const FloatSpec& spec)
{
    return { spec.start, spec.end, spec.interval, spec.skew, false };
}

// A value as users read it: the given number of decimals, and never "-0".
juce::String formatValue (float value, int decimals);

// The whole layout; the choice's texts are passed in because the processor owns them.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout (const juce::StringArray& oversamplingTexts);
} // namespace Parameters
