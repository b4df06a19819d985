#pragma once

#include "Parameters.h"

#include <juce_core/juce_core.h>

#include <map>

// Every parameter's default as a plain value by ID: switches 0 or 1, the oversampling choice
// its index, as hosts and states hold them.
template <typename Value>
std::map<juce::String, Value> parameterDefaults()
{
    std::map<juce::String, Value> values;
    for (const auto& f : Parameters::floats)
        values[f.id] = static_cast<Value> (f.defaultValue);
    for (const auto& b : Parameters::bools)
        values[b.id] = b.defaultValue ? Value (1) : Value (0);
    values[Parameters::oversamplingChoice.id] = static_cast<Value> (Parameters::oversamplingChoice.defaultIndex);
    return values;
}
