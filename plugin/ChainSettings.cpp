#include "ChainSettings.h"

#include "Parameters.h"

ChainSettings ChainSettings::from (const ParameterValues& values)
{
    ChainSettings s;

    const auto index = static_cast<int> (values.oversampling);
    s.oversamplingIndex = juce::jlimit (0, Parameters::maxOversamplingIndex, index);

    s.lowCutHz = values.lowCutHz;
    s.inputGainDb = values.inputDb;

    // The knob sets the threshold against the signal as it comes in; the compressor sees it
    // after the input gain, so the threshold moves with that gain.
    s.thresholdDb = -values.thresholdKnob - values.inputDb;
    s.limiterOn = values.limiterOn;

    s.sideChainOn = values.sideChainOn;
    s.sideChainGain = values.sideChainGain;
    s.sideChainHz = values.sideChainHz;
    s.sideChainResonance = values.sideChainQ;

    s.dryShare = values.wetDryPercent / 100.0f;
    s.wetShare = 1.0f - s.dryShare;

    // Automatic make-up gives back a sixth of the threshold's depth.
    s.outputGainDb = values.autoGainOn ? values.outputDb + (-s.thresholdDb) / 6.0f : values.outputDb;
    return s;
}
