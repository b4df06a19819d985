/*
 * Cascaded half-band stages run for up to four channels at once, one per lane. setStage stores
 * each stage's coefficients; prepare sizes gathered to the input length and each stage's output to
 * double the length before it, then clears the states. Per block, processUp packs the channels
 * into gathered and runs the stages in order, leaving the full-rate signal in the last stage's
 * output. readUpsampled and writeUpsampled exchange lanes 0 and 1 of that buffer, and processDown
 * runs the stages in reverse before unpacking the lanes; numSamples must not exceed the length
 * given to prepare. When the CPU has AVX2, the stage kernels go to LaneOversamplerAvx2 instead.
 */
#include "LaneOversampler.h"

#if DROVAK_AVX2_KERNELS
 #include "CpuFeatures.h"
 #include "LaneOversamplerAvx2.h"
#endif

namespace Drovak
{

bool LaneOversampler::setStage (int stage, const float* up, int numUp, const float* down, int numDown)
{
    // Every bound is checked before anything is written, so a rejected call leaves the stage
    // unchanged.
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

void LaneOversampler::prepare (int numStagesToUse, int maxInputLength)
{
    // Clamped to 1..maxStages: 0 gives 1 stage, 5 gives 3.
    numStages = numStagesToUse < 1 ? 1 : (numStagesToUse > maxStages ? maxStages : numStagesToUse);

    // With maxInputLength 512 and three stages, gathered holds 512 and the stage outputs hold
    // 1024, 2048 and 4096.
    auto length = static_cast<size_t> (maxInputLength > 0 ? maxInputLength : 1);
    gathered.assign (length, FourLanes::all (0.0f));
    for (int k = 0; k < numStages; ++k)
    {
        length *= 2;
        stages[k].output.assign (length, FourLanes::all (0.0f));
    }
    // Clears every stage, used or not.
    reset();
}

void LaneOversampler::reset()
{
    for (auto& s : stages)
    {
        for (int n = 0; n < maxCoefficients; ++n)
        {
            s.upState[n] = FourLanes::all (0.0f);
            s.downState[n] = FourLanes::all (0.0f);
        }
        s.delay = FourLanes::all (0.0f);
    }
}

void LaneOversampler::processUp (const float* const* channels, int numChannels, int numSamples)
{
    // Lanes without a channel carry zeros, and channels past the fourth are never read.
    const auto sampleOf = [&] (int channel, int i) { return channel < numChannels ? channels[channel][i] : 0.0f; };
    for (int i = 0; i < numSamples; ++i)
        gathered[static_cast<size_t> (i)] = FourLanes::of (sampleOf (0, i), sampleOf (1, i), sampleOf (2, i), sampleOf (3, i));

    const FourLanes* input = gathered.data();
    for (int k = 0; k < numStages; ++k)
    {
        upStage (stages[k], input, numSamples);
        input = stages[k].output.data();
        // Each stage doubles the rate, so the next stage reads twice as many samples.
        numSamples *= 2;
    }
}

void LaneOversampler::readUpsampled (float* first, float* second, int numUpsampled) const
{
    // At least one stage is always used, so numStages - 1 is a valid index.
    const auto* samples = stages[numStages - 1].output.data();
    for (int i = 0; i < numUpsampled; ++i)
        first[i] = samples[i].lane0();
    if (second != nullptr)
        for (int i = 0; i < numUpsampled; ++i)
            second[i] = samples[i].lane1();
}

void LaneOversampler::writeUpsampled (const float* first, const float* second, int numUpsampled)
{
    auto* samples = stages[numStages - 1].output.data();
    if (second != nullptr)
        for (int i = 0; i < numUpsampled; ++i)
            samples[i] = samples[i].withLanes01 (first[i], second[i]);
    else
        for (int i = 0; i < numUpsampled; ++i)
            samples[i] = samples[i].withLane0 (first[i]);
}

void LaneOversampler::processDown (float* const* channels, int numChannels, int numSamples)
{
    for (int k = numStages - 1; k >= 0; --k)
    {
        // Stage k yields numSamples << k samples into the buffer one rate below; with 64 samples
        // and three stages, stage 2 turns 512 into 256, stage 1 turns 256 into 128, and stage 0
        // writes 64 into gathered.
        downStage (stages[k], k > 0 ? stages[k - 1].output.data() : gathered.data(), numSamples << k);
    }

    float lanes[4];
    for (int i = 0; i < numSamples; ++i)
    {
        // Only numChannels lanes are copied out, so numChannels must be at most four.
        gathered[static_cast<size_t> (i)].store (lanes);
        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] = lanes[channel];
    }
}

#if DROVAK_AVX2_KERNELS
static_assert (sizeof (FourLanes) == 4 * sizeof (float), "the eight-lane kernels read FourLanes as float[4]");
static_assert (LaneOversampler::maxCoefficients <= 2 * LaneOversamplerAvx2::maxPairs, "the eight-lane kernels hold every pair");

namespace
{
// Matches the layout the static_assert above checks: four floats per FourLanes.
float* floatsOf (FourLanes* lanes) { return reinterpret_cast<float*> (lanes); }
const float* floatsOf (const FourLanes* lanes) { return reinterpret_cast<const float*> (lanes); }
} // namespace
#endif

// Each input sample gives two: the direct path's output, then the delayed path's.
void LaneOversampler::upStage (Stage& stage, const FourLanes* input, int numSamples)
{
#if DROVAK_AVX2_KERNELS
    if (Cpu::hasAvx2())
    {
        LaneOversamplerAvx2::upStage (stage.up, stage.numUp, floatsOf (stage.upState), floatsOf (input),
                                      floatsOf (stage.output.data()), numSamples);
        return;
    }
#endif

    const auto numAll = stage.numUp;
    // The direct path takes the extra coefficient when the count is odd: 7 gives 4 direct and 3
    // delayed.
    const auto numDirect = numAll - numAll / 2;
    // Local copies keep the coefficients and states in registers for the loop; the states are
    // written back after it.
    FourLanes alpha[maxCoefficients], state[maxCoefficients];
    for (int n = 0; n < numAll; ++n)
    {
        alpha[n] = FourLanes::all (stage.up[n]);
        state[n] = stage.upState[n];
    }

    auto* out = stage.output.data();
    for (int i = 0; i < numSamples; ++i)
    {
        auto x = input[i];
        for (int n = 0; n < numDirect; ++n)
        {
            // One first-order all-pass section, y = a x + s followed by s = x - a y; each output
            // feeds the next section.
            const auto y = alpha[n] * x + state[n];
            state[n] = x - alpha[n] * y;
            x = y;
        }
        out[2 * i] = x;

        // The delayed path starts again from the same input sample.
        x = input[i];
        for (int n = numDirect; n < numAll; ++n)
        {
            const auto y = alpha[n] * x + state[n];
            state[n] = x - alpha[n] * y;
            x = y;
        }
        out[2 * i + 1] = x;
    }

    for (int n = 0; n < numAll; ++n)
        stage.upState[n] = state[n];
}

// Two input samples give one: the mean of the direct path's output and the delayed path's
// output of the pair before.
void LaneOversampler::downStage (Stage& stage, FourLanes* output, int numSamples)
{
#if DROVAK_AVX2_KERNELS
    if (Cpu::hasAvx2())
    {
        LaneOversamplerAvx2::downStage (stage.down, stage.numDown, floatsOf (stage.downState), floatsOf (&stage.delay),
                                        floatsOf (stage.output.data()), floatsOf (output), numSamples);
        return;
    }
#endif

    const auto numAll = stage.numDown;
    const auto numDirect = numAll - numAll / 2;
    FourLanes alpha[maxCoefficients], state[maxCoefficients];
    for (int n = 0; n < numAll; ++n)
    {
        alpha[n] = FourLanes::all (stage.down[n]);
        state[n] = stage.downState[n];
    }

    const auto* in = stage.output.data();
    const auto half = FourLanes::all (0.5f);
    auto delay = stage.delay;
    for (int i = 0; i < numSamples; ++i)
    {
        auto x = in[2 * i];
        for (int n = 0; n < numDirect; ++n)
        {
            const auto y = alpha[n] * x + state[n];
            state[n] = x - alpha[n] * y;
            x = y;
        }
        const auto direct = x;

        x = in[2 * i + 1];
        for (int n = numDirect; n < numAll; ++n)
        {
            const auto y = alpha[n] * x + state[n];
            state[n] = x - alpha[n] * y;
            x = y;
        }

        // Averaging with the delayed output of the pair before: at i = 0 that comes from
        // stage.delay, left by the previous call, so block boundaries do not change the result.
        output[i] = (delay + direct) * half;
        delay = x;
    }

    stage.delay = delay;
    for (int n = 0; n < numAll; ++n)
        stage.downState[n] = state[n];
}

} // namespace Drovak
