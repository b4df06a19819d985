#pragma once

#include "FourLanes.h"

#include <vector>

namespace Drovak
{

// Up- and down-sampling by 2, 4 or 8 through cascaded half-band polyphase IIR stages (two
// all-pass chains per stage, the direct and the delayed path), for up to four channels at
// once, one per SIMD lane: a stereo signal and its dry copy cost what one channel would. The
// coefficients come from the caller's design. Per channel the arithmetic is exactly that of
// the usual one-channel-at-a-time form. The states never snap to zero between calls (the
// caller's flush-to-zero mode keeps denormals out), so how a signal is cut into blocks does
// not change the result.
class LaneOversampler
{
public:
    static constexpr int maxStages = 3;
    static constexpr int maxCoefficients = 16; // per stage and direction
    static constexpr int maxChannels = 4;

    // The all-pass coefficients of one stage: the direct path's first, then the delayed
    // path's. False (and nothing changed) when there are none or more than maxCoefficients.
    bool setStage (int stage, const float* up, int numUp, const float* down, int numDown);

    // Allocates for inputs of up to maxInputLength samples and clears the states.
    void prepare (int numStagesToUse, int maxInputLength);

    void reset();

    int getFactor() const { return 1 << numStages; }

    // Upsamples numSamples samples of each of numChannels channels into the oversampler's own
    // buffer, which then holds getFactor() times as many per channel.
    void processUp (const float* const* channels, int numChannels, int numSamples);

    // Copies the first channel, and the second unless it is null, of the upsampled signal out,
    // or back in after they were processed: numUpsampled samples, getFactor() times the
    // numSamples given to processUp.
    void readUpsampled (float* first, float* second, int numUpsampled) const;
    void writeUpsampled (const float* first, const float* second, int numUpsampled);

    // Downsamples what the buffer holds back to numSamples samples per channel.
    void processDown (float* const* channels, int numChannels, int numSamples);

private:
    struct Stage
    {
        float up[maxCoefficients] {}, down[maxCoefficients] {};
        int numUp = 0, numDown = 0;
        FourLanes upState[maxCoefficients], downState[maxCoefficients];
        FourLanes delay;
        std::vector<FourLanes> output; // the stage's output at its rate, one lane per channel
    };

    static void upStage (Stage& stage, const FourLanes* input, int numSamples);
    static void downStage (Stage& stage, FourLanes* output, int numSamples);

    Stage stages[maxStages];
    std::vector<FourLanes> gathered; // the input, one lane per channel
    int numStages = 1;
};

} // namespace Drovak
