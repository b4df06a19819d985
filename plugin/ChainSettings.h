#pragma once

// The parameters' real values as the processor reads them at the start of a block, in the
// units of the parameter table.
struct ParameterValues
{
    float sideChainGain = 1.5f, sideChainHz = 60.0f, sideChainQ = 0.0f, lowCutHz = 20.0f;
    float thresholdKnob = 0.0f; // dB below full scale
    float wetDryPercent = 0.0f; // the dry share
    float inputDb = 0.0f, outputDb = 0.0f;
    bool sideChainOn = false, autoGainOn = false, limiterOn = false;
    float oversampling = 0.0f; // the choice's index: 0 to 3 for 1x to 8x
};

// What the signal chain does with one block, derived from the parameters by one pure
// function.
struct ChainSettings
{
    int oversamplingIndex = 0; // factor 2^index
    float lowCutHz = 20.0f;
    float inputGainDb = 0.0f;
    float thresholdDb = 0.0f;  // given to the compressor, relative to the signal after the input gain
    bool limiterOn = false;
    bool sideChainOn = false;
    float sideChainGain = 1.5f; // linear, applied to the filtered key
    float sideChainHz = 60.0f, sideChainResonance = 0.0f;
    float dryShare = 0.0f, wetShare = 1.0f;
    float outputGainDb = 0.0f; // automatic make-up included

    static ChainSettings from (const ParameterValues& values);
};
