#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

// A parameter's current value as the audio thread reads it: one atomic load through a
// pointer looked up once, never a string look-up per block. A value that is no finite number
// (a host sending NaN automation) is replaced by the last finite one.
class CachedParameter
{
public:
    void attach (juce::AudioProcessorValueTreeState& state, const char* id)
    {
        value = state.getRawParameterValue (id);
        jassert (value != nullptr);
        lastFinite = value->load();
    }

    float read()
    {
        const auto v = value->load();
        if (std::isfinite (v))
            lastFinite = v;
        return lastFinite;
    }

    // Switches count as on for any value but exactly 0.
    bool isOn() { return read() != 0.0f; }

private:
    std::atomic<float>* value = nullptr;
    float lastFinite = 0.0f;
};
