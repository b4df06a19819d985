#pragma once

#include "LaneOversampler.h"

#include <juce_dsp/juce_dsp.h>

// Gives a LaneOversampler the half-band polyphase IIR design of JUCE's maximum-quality
// oversampler: the same stages, the same all-pass coefficients, hence the same latency.
namespace OversamplerDesign
{
// Designs numStages stages (factor 2^numStages) for inputs of up to maxInputLength samples and
// returns the latency in samples at the base rate. Allocates: preparation only.
inline float configure (Drovak::LaneOversampler& oversampler, int numStages, int maxInputLength)
{
    using Design = juce::dsp::FilterDesign<float>;
    const auto coefficientsOf = [] (const Design::IIRPolyphaseAllpassStructure& structure, float* out)
    {
        int count = 0;
        for (int i = 0; i < structure.directPath.size(); ++i)
            out[count++] = structure.directPath.getObjectPointer (i)->coefficients[0];
        for (int i = 1; i < structure.delayedPath.size(); ++i)
            out[count++] = structure.delayedPath.getObjectPointer (i)->coefficients[0];
        return count;
    };

    for (int n = 0; n < numStages; ++n)
    {
        const auto widthUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const auto widthDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
        const auto up = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (widthUp, -90.0f + 10.0f * static_cast<float> (n));
        const auto down = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (widthDown, -75.0f + 10.0f * static_cast<float> (n));

        float upCoefficients[Drovak::LaneOversampler::maxCoefficients * 2], downCoefficients[Drovak::LaneOversampler::maxCoefficients * 2];
        const auto numUp = coefficientsOf (up, upCoefficients);
        const auto numDown = coefficientsOf (down, downCoefficients);
        const auto accepted = oversampler.setStage (n, upCoefficients, numUp, downCoefficients, numDown);
        jassert (accepted);
        juce::ignoreUnused (accepted);
    }

    oversampler.prepare (numStages, maxInputLength);

    // The latency is JUCE's own figure for the same design.
    return juce::dsp::Oversampling<float> (1, static_cast<size_t> (numStages),
                                           juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
        .getLatencyInSamples();
}
} // namespace OversamplerDesign
