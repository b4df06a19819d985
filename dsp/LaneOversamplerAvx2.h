#pragma once

// LaneOversampler's stages in eight lanes, built for AVX2 in a file of their own: call them
// only where Cpu::hasAvx2() says the CPU has it. A stage's two paths (the direct and the
// delayed all-pass chains) run side by side, four channels each, so a stage costs about half
// its four-lane form. Per lane the operations, and their order, are the four-lane form's: the
// results are the same to the last bit.
//
// The signals are four lanes per sample, as LaneOversampler keeps them: float[4] each.
// coefficients holds the direct path's first, then the delayed path's; states one float[4]
// per coefficient, in the same order.
namespace Drovak
{
namespace LaneOversamplerAvx2
{
// The most section pairs a stage may have (a direct and a delayed section each).
constexpr int maxPairs = 8;

// numSamples samples of input give 2 numSamples of output: the direct path's, then the
// delayed path's.
void upStage (const float* coefficients, int numCoefficients, float* states, const float* input, float* output, int numSamples);

// 2 numSamples samples of input give numSamples of output: the mean of the direct path's
// output and the delayed path's output of the pair before, kept in delay (float[4]).
void downStage (const float* coefficients, int numCoefficients, float* states, float* delay, const float* input,
                float* output, int numSamples);
} // namespace LaneOversamplerAvx2
} // namespace Drovak
