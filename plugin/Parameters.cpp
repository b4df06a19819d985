#include "Parameters.h"

namespace Parameters
{
juce::AudioProcessorValueTreeState::ParameterLayout createLayout (const juce::StringArray& oversamplingTexts)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : floats)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { spec.id, 0 },
                                                                 spec.name,
                                                                 rangeOf (spec),
                                                                 spec.defaultValue,
                                                                 juce::AudioParameterFloatAttributes().withLabel (spec.label)));

    for (const auto& spec : bools)
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { spec.id, 0 },
                                                                spec.name,
                                                                spec.defaultValue,
                                                                juce::AudioParameterBoolAttributes().withLabel (spec.label)));

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { oversamplingChoice.id, 0 },
                                                              oversamplingChoice.name,
                                                              oversamplingTexts,
                                                              oversamplingChoice.defaultIndex,
                                                              juce::AudioParameterChoiceAttributes().withLabel (oversamplingChoice.label)));
    return layout;
}
} // namespace Parameters
