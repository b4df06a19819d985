/*
 * Resamples by powers of two through half-band stages of paired all-pass chains, two channels in
 * the lanes of one register. setStage stores each stage's coefficients, and prepare sizes each
 * stage's output buffers for the rate it reaches. processUp runs the stages first to last, each
 * reading the buffer before it and doubling the count. processDown runs them last to first, each
 * writing half as many samples into the previous stage's buffers, and stage 0 into the caller's.
 * After each stage the states may snap to zero.
 */
#include "StereoOversampler.h"

namespace Drovak
{

bool StereoOversampler::setStage (int stage, const float* up, int numUp, const float* down, int numDown)
{
    // Checked before anything is written, so a rejected call leaves the stage as it was.
    if (stage < 0 || stage >= maxStages || numUp < 1 || numDown < 1 || numUp > maxCoefficients || numDown > maxCoefficients)
        return false;

    auto& s = stages[stage];
    for (int n = 0; n < numUp; ++n)
        s.up[n] = up[n];
    for (int n = 0; n < numDown; ++n)
        s.down[n] = down[n];
    s.numUp = numUp;
    s.numDown = numDown;
    return true;
}

void StereoOversampler::prepare (int numStagesToUse, int maxInputLength, bool snapStatesToZero)
{
    // Clamped to 1 to maxStages: 0 gives 1 and 5 gives 3.
    numStages = numStagesToUse < 1 ? 1 : (numStagesToUse > maxStages ? maxStages : numStagesToUse);
    snapToZero = snapStatesToZero;

    auto length = static_cast<size_t> (maxInputLength > 0 ? maxInputLength : 1);
    for (int k = 0; k < numStages; ++k)
    {
        // Stage k holds maxInputLength times 2^(k+1) samples: 512 in gives 1024, 2048 and 4096
        // over three stages.
        length *= 2;
        stages[k].left.assign (length, 0.0f);
        stages[k].right.assign (length, 0.0f);
    }
    reset();
}

void StereoOversampler::reset()
{
    for (auto& s : stages)
    {
        for (int n = 0; n < maxCoefficients; ++n)
        {
            s.upState[n] = StereoLanes::all (0.0f);
            s.downState[n] = StereoLanes::all (0.0f);
        }
        s.delay = StereoLanes::all (0.0f);
    }
}

void StereoOversampler::processUp (const float* left, const float* right, int numSamples)
{
    for (int k = 0; k < numStages; ++k)
    {
        auto& stage = stages[k];
        // With right null, left fills both lanes, so the stage's right buffer repeats the left.
        upStage (stage, left, right != nullptr ? right : left, numSamples);
        snap (stage.upState, stage.numUp);
        left = stage.left.data();
        right = stage.right.data();
        numSamples *= 2;
    }
}

void StereoOversampler::processDown (float* left, float* right, int numSamples)
{
    for (int k = numStages - 1; k >= 0; --k)
    {
        auto& stage = stages[k];
        // Stage k's output count: with 64 samples, stage 2 writes 256 into stage 1's buffers,
        // stage 1 writes 128 into stage 0's, and stage 0 writes 64 for the caller.
        const auto outputLength = numSamples << k;
        if (k > 0)
            downStage (stage, stages[k - 1].left.data(), stages[k - 1].right.data(), outputLength);
        else
            downStage (stage, left, right, outputLength);
        snap (stage.downState, stage.numDown);
    }
}

// Each input sample gives two: the direct path's output, then the delayed path's.
void StereoOversampler::upStage (Stage& stage, const float* left, const float* right, int numSamples)
{
    // An odd count gives the direct path the extra coefficient: 5 gives 3 direct and 2 delayed.
    const auto numDirect = stage.numUp - stage.numUp / 2;
    const auto numAll = stage.numUp;
    // Local copies for the sample loop, written back to the stage once the loop ends.
    StereoLanes alpha[maxCoefficients], state[maxCoefficients];
    for (int n = 0; n < numAll; ++n)
    {
        alpha[n] = StereoLanes::all (stage.up[n]);
        state[n] = stage.upState[n];
    }

    auto* outLeft = stage.left.data();
    auto* outRight = stage.right.data();
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = StereoLanes::load (left + i, right + i);

        auto input = x;
        for (int n = 0; n < numDirect; ++n)
        {
            // One first-order all-pass section: y = a x + s, then s = x - a y.
            const auto output = alpha[n] * input + state[n];
            state[n] = input - alpha[n] * output;
            input = output;
        }
        // Interleaved at the doubled rate: the direct output at 2i, the delayed output at 2i + 1.
        input.store (outLeft + 2 * i, outRight + 2 * i);

        input = x;
        for (int n = numDirect; n < numAll; ++n)
        {
            const auto output = alpha[n] * input + state[n];
            state[n] = input - alpha[n] * output;
            input = output;
        }
        input.store (outLeft + 2 * i + 1, outRight + 2 * i + 1);
    }

    for (int n = 0; n < numAll; ++n)
        stage.upState[n] = state[n];
}

// Two input samples give one: the mean of the direct path's output and the delayed path's
// output of the sample pair before.
void StereoOversampler::downStage (Stage& stage, float* left, float* right, int numSamples)
{
    const auto numDirect = stage.numDown - stage.numDown / 2;
    const auto numAll = stage.numDown;
    StereoLanes alpha[maxCoefficients], state[maxCoefficients];
    for (int n = 0; n < numAll; ++n)
    {
        alpha[n] = StereoLanes::all (stage.down[n]);
        state[n] = stage.downState[n];
    }

    const auto* inLeft = stage.left.data();
    const auto* inRight = stage.right.data();
    const auto half = StereoLanes::all (0.5f);
    auto delay = stage.delay;
    for (int i = 0; i < numSamples; ++i)
    {
        // Even samples feed the direct path; odd ones feed the delayed path.
        auto input = StereoLanes::load (inLeft + 2 * i, inRight + 2 * i);
        for (int n = 0; n < numDirect; ++n)
        {
            const auto output = alpha[n] * input + state[n];
            state[n] = input - alpha[n] * output;
            input = output;
        }
        const auto directOut = input;

        input = StereoLanes::load (inLeft + 2 * i + 1, inRight + 2 * i + 1);
        for (int n = numDirect; n < numAll; ++n)
        {
            const auto output = alpha[n] * input + state[n];
            state[n] = input - alpha[n] * output;
            input = output;
        }

        // delay still holds the delayed path's output from the previous pair; it takes this pair's
        // at the end of the step.
        const auto y = (delay + directOut) * half;
        if (right != nullptr)
            y.store (left + i, right + i);
        else
            left[i] = y.left();
        delay = input;
    }

    stage.delay = delay;
    for (int n = 0; n < numAll; ++n)
        stage.downState[n] = state[n];
}

// States within 1e-8 of zero become zero, as the one-channel form does after every call.
void StereoOversampler::snap (StereoLanes* states, int count) const
{
    if (! snapToZero)
        return;

    for (int n = 0; n < count; ++n)
    {
        float l = states[n].left(), r = states[n].right();
        // Written as "not outside" so that a NaN state also becomes zero.
        if (! (l < -1.0e-8f || l > 1.0e-8f))
            l = 0.0f;
        if (! (r < -1.0e-8f || r > 1.0e-8f))
            r = 0.0f;
        states[n] = StereoLanes::of (l, r);
    }
}

} // namespace Drovak
