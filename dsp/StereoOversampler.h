#pragma once

#include "StereoLanes.h"

#include <vector>

namespace Drovak
{

// Up- and down-sampling by 2, 4 or 8 through cascaded half-band polyphase IIR stages (two
// all-pass chains per stage, the classic direct and delayed paths), both channels at once in
// the two lanes of a register. The coefficients come from the caller's design; per channel the
// arithmetic is exactly that of the usual one-channel-at-a-time form, and optionally the
// filter states snap to zero after every call as that form does on x86.
class StereoOversampler
{
public:
    static constexpr int maxStages = 3;
    static constexpr int maxCoefficients = 16; // per stage and direction

    // The all-pass coefficients of one stage: the direct path's first, then the delayed
    // path's. False (and nothing changed) when there are more than maxCoefficients.
    bool setStage (int stage, const float* up, int numUp, const float* down, int numDown);

    // Allocates for inputs of up to maxInputLength samples and clears the states.
    void prepare (int numStagesToUse, int maxInputLength, bool snapStatesToZero);

    void reset();

    int getFactor() const { return 1 << numStages; }

    // Upsamples numSamples samples of each channel into the oversampler's own buffers, which
    // then hold getFactor() times as many. right may be null for a single channel.
    void processUp (const float* left, const float* right, int numSamples);

    float* getLeft() { return stages[numStages - 1].left.data(); }
    float* getRight() { return stages[numStages - 1].right.data(); }

    // Downsamples what the buffers hold (possibly changed in place) back to numSamples
    // samples per channel; right may be null for a single channel.
    void processDown (float* left, float* right, int numSamples);

private:
    struct Stage
    {
        float up[maxCoefficients] {}, down[maxCoefficients] {};
        int numUp = 0, numDown = 0;
        StereoLanes upState[maxCoefficients], downState[maxCoefficients];
        StereoLanes delay;
        std::vector<float> left, right; // the stage's output at its rate
    };

    static void upStage (Stage& stage, const float* left, const float* right, int numSamples);
    static void downStage (Stage& stage, float* left, float* right, int numSamples);
    void snap (StereoLanes* states, int count) const;

    Stage stages[maxStages];
    int numStages = 1;
    bool snapToZero = false;
};

} // namespace Drovak
