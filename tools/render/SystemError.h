#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

// The C library's text for an errno value, in lower case to sit inside a sentence.
inline juce::String describeSystemError (int errorNumber)
{
    const juce::String text (std::strerror (errorNumber));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}
