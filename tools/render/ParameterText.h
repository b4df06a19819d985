#pragma once

#include "BrevaneProcessor.h"

#include <optional>

// Sets one parameter from its command-line text: a number in the parameter's range, on/off for
// the switches, the factor for the oversampling choice ("2" or "2x"). Returns an error message.
std::optional<juce::String> setParameterFromText (BrevaneProcessor& processor, const juce::String& id, const juce::String& text);
