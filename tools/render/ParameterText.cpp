/*
 * Applies one command-line assignment to a processor parameter. The ID is looked up in the
 * processor's value tree state; the text is then read as a choice name, as an on/off or true/false
 * word for a switch, or as a plain decimal number checked against the parameter's range. The value
 * is normalised through that range and set with setValueNotifyingHost, and any refusal comes back
 * as a one-line message naming the ID.
 */
#include "ParameterText.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The choice whose text is the given text, with or without its trailing "x": "2" and "2x"
// both name "2x". -1 when none does.
int findChoice (const juce::AudioParameterChoice& choice, const juce::String& text)
{
    // Comparison ignores case and surrounding spaces: " 2X " matches the choice "2x" directly, and
    // "2" matches it by dropping the x.
    const auto wanted = text.trim().toLowerCase();
    for (int i = 0; i < choice.choices.size(); ++i)
    {
        const auto name = choice.choices[i].toLowerCase();
        if (wanted == name || (name.endsWithChar ('x') && wanted == name.dropLastCharacters (1)))
            return i;
    }
    return -1;
}

// Plain decimal notation: an optional sign, digits and at most one decimal point. Hexadecimal,
// exponents, infinities and NaN are refused, as are spaces inside.
bool isDecimalNumber (const std::string& text)
{
    // A sign is skipped only at the start; "-" alone has no digits and is refused, while ".5" and
    // "5." are accepted.
    size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    int digits = 0, points = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] == '.')
        {
            if (++points > 1)
                return false;
        }
        else if (text[i] >= '0' && text[i] <= '9')
        {
            ++digits;
        }
        else
        {
            return false;
        }
    }
    return digits > 0;
}

bool namesInfinityOrNaN (const juce::String& text)
{
    // Checked first for its own message; any mix of leading signs is removed, so "-inf" and "+NaN"
    // are caught.
    const auto word = text.trim().trimCharactersAtStart ("+-").toLowerCase();
    return word == "inf" || word == "infinity" || word == "nan";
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
        // The index becomes the plain value, which passes through the parameter's range like a
        // number before it is set.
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
        // A switch given other text, such as "1", arrives here and is read as a number within its
        // range.
        const auto number = text.trim().toStdString();
        if (namesInfinityOrNaN (text))
            return "'" + text + "' is not a finite number, as " + id + " needs";
        if (! isDecimalNumber (number))
            return "'" + text + "' is not a value for " + id + ": give a decimal number, such as 12 or -2.5";
        // strtod only sees text that passed the decimal check, and the range test compares the
        // float it rounds to.
        const double parsed = std::strtod (number.c_str(), nullptr);
        value = static_cast<float> (parsed);
        if (value < range.start || value > range.end)
            return "value " + text + " for " + id + " is outside " + juce::String (range.start) + " to " + juce::String (range.end);
    }

    parameter->setValueNotifyingHost (range.convertTo0to1 (value));
    return {};
}
