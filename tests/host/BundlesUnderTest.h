#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// The bundles under test: the build's own, or installed ones named in the environment
// (BREVANE_TEST_VST3_BUNDLE, BREVANE_TEST_LV2_BUNDLE), as the package test does.
inline juce::String bundleUnderTest (const char* variable, const char* built)
{
    const auto* given = std::getenv (variable);
    return given != nullptr && *given != 0 ? juce::String (given) : juce::String (built);
}

inline juce::String vst3Bundle() { return bundleUnderTest ("BREVANE_TEST_VST3_BUNDLE", BREVANE_VST3_BUNDLE); }
inline juce::String lv2Bundle() { return bundleUnderTest ("BREVANE_TEST_LV2_BUNDLE", BREVANE_LV2_BUNDLE); }
