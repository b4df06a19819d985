/*
 * Builds the host parameter layout from the spec tables in Parameters.h and formats float values
 * for display. createLayout gives each float parameter a string function that calls formatValue
 * with that spec's own decimals, then adds the switches and the oversampling choice, so the add
 * order is the order hosts enumerate.
 */
#include "Parameters.h"

namespace Parameters
{
// With decimals 1, -0.04 becomes "-0.0" and is returned as "0.0"; with decimals 0, 2.6 rounds to
// "3".
juce::String formatValue (float value, int decimals)
{
    // JUCE formats zero decimals in the standard library's default format, not rounded.
    const auto text = decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));
    // A value that rounds to zero from below would read "-0.0".
    return text.startsWithChar ('-') && text.containsOnly ("-0.") ? text.substring (1) : text;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout (const juce::StringArray& oversamplingTexts)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Each ID carries version hint 0, and the range comes from rangeOf, e.g. Input Gain spans -48
    // to 24 dB in 0.1 steps with skew 1.8.
    for (const auto& spec : floats)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { spec.id, 0 },
                                                                 spec.name,
                                                                 rangeOf (spec),
                                                                 spec.defaultValue,
                                                                 juce::AudioParameterFloatAttributes()
                                                                     .withLabel (spec.label)
                                                                     .withStringFromValueFunction ([decimals = spec.displayDecimals] (float value, int) {
                                                                         // The decimals are captured by value, and the host's
                                                                         // maximum-length argument is ignored.
                                                                         return formatValue (value, decimals);
                                                                     })));

    for (const auto& spec : bools)
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { spec.id, 0 },
                                                                spec.name,
                                                                spec.defaultValue,
                                                                juce::AudioParameterBoolAttributes().withLabel (spec.label)));

    // Choice indices map onto oversamplingTexts in order, so that array needs at least
    // defaultIndex + 1 entries.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { oversamplingChoice.id, 0 },
                                                              oversamplingChoice.name,
                                                              oversamplingTexts,
                                                              oversamplingChoice.defaultIndex,
                                                              juce::AudioParameterChoiceAttributes().withLabel (oversamplingChoice.label)));
    return layout;
}
} // namespace Parameters
