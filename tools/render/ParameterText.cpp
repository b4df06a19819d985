#include "ParameterText.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The choice whose text is the given text, with or without its trailing "x": "2" and "2x"
// both name "2x". -1 when none does.
int findChoice (const juce::AudioParameterChoice& choice, const juce::String& text)
{
    const auto wanted = text.trim().toLowerCase();
    for (int i = 0; i < choice.choices.size(); ++i)
    {
        const auto name = choice.choices[i].toLowerCase();
        if (wanted == name || (name.endsWithChar ('x') && wanted == name.dropLastCharacters (1)))
            return i;
    }
    return -1;
}
} // namespace

std::optional<juce::String> setParameterFromText (BrevaneProcessor& processor, const juce::String& id, const juce::String& text)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    if (parameter == nullptr)
        return "unknown parameter ID '" + id + "'";

    const auto& range = processor.getValueTreeState().getParameterRange (id);
    const auto lower = text.toLowerCase();
    float value = 0.0f;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        const auto index = findChoice (*choice, text);
        if (index < 0)
            return "'" + text + "' is not a value for " + id + " (one of " + choice->choices.joinIntoString (", ") + ")";
        value = static_cast<float> (index);
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr && (lower == "on" || lower == "off" || lower == "true" || lower == "false"))
    {
        value = (lower == "on" || lower == "true") ? 1.0f : 0.0f;
    }
    else
    {
        const auto number = text.trim().toStdString();
        char* end = nullptr;
        const double parsed = number.empty() ? 0.0 : std::strtod (number.c_str(), &end);
        if (number.empty() || end != number.c_str() + number.size())
            return "'" + text + "' is not a value for " + id;
        if (! std::isfinite (parsed))
            return "'" + text + "' is not a finite number, as " + id + " needs";
        value = static_cast<float> (parsed);
        if (value < range.start || value > range.end)
            return "value " + text + " for " + id + " is outside " + juce::String (range.start) + " to " + juce::String (range.end);
    }

    parameter->setValueNotifyingHost (range.convertTo0to1 (value));
    return {};
}
