// Built with AVX2 enabled. Nothing here may be shared with code built for the baseline (no
// inline functions or templates from other headers), or the linker could keep this file's
// AVX2 copy of one for a CPU without AVX2.
#include "LaneOversamplerAvx2.h"

#include <immintrin.h>

namespace Drovak
{
namespace LaneOversamplerAvx2
{
namespace
{
// The sections the two paths have in common, paired: section p of the direct path in the
// lower four lanes, section p of the delayed path in the upper four. With an odd count the
// direct path has one section more, its last, which runs in four lanes after the pairs.
struct Sections
{
    Sections (const float* coefficients, int numCoefficients, const float* states)
        : numPairs (numCoefficients / 2), numDirect (numCoefficients - numCoefficients / 2)
    {
        for (int p = 0; p < numPairs; ++p)
        {
            alpha[p] = _mm256_set_m128 (_mm_set1_ps (coefficients[numDirect + p]), _mm_set1_ps (coefficients[p]));
            state[p] = _mm256_set_m128 (_mm_loadu_ps (states + 4 * (numDirect + p)), _mm_loadu_ps (states + 4 * p));
        }
        extra = numDirect > numPairs;
        if (extra)
        {
            extraAlpha = _mm_set1_ps (coefficients[numDirect - 1]);
            extraState = _mm_loadu_ps (states + 4 * (numDirect - 1));
        }
    }

    void store (float* states) const
    {
        for (int p = 0; p < numPairs; ++p)
        {
            _mm_storeu_ps (states + 4 * p, _mm256_castps256_ps128 (state[p]));
            _mm_storeu_ps (states + 4 * (numDirect + p), _mm256_extractf128_ps (state[p], 1));
        }
        if (extra)
            _mm_storeu_ps (states + 4 * (numDirect - 1), extraState);
    }

    // Both paths through their sections: y = a x + s, then s = x - a y, section after section.
    __m256 process (__m256 x)
    {
        for (int p = 0; p < numPairs; ++p)
        {
            const auto y = _mm256_add_ps (_mm256_mul_ps (alpha[p], x), state[p]);
            state[p] = _mm256_sub_ps (x, _mm256_mul_ps (alpha[p], y));
            x = y;
        }
        if (extra)
        {
            const auto direct = _mm256_castps256_ps128 (x);
            const auto y = _mm_add_ps (_mm_mul_ps (extraAlpha, direct), extraState);
            extraState = _mm_sub_ps (direct, _mm_mul_ps (extraAlpha, y));
            x = _mm256_insertf128_ps (x, y, 0);
        }
        return x;
    }

    int numPairs, numDirect;
    bool extra = false;
    __m256 alpha[maxPairs], state[maxPairs];
    __m128 extraAlpha = _mm_setzero_ps(), extraState = _mm_setzero_ps();
};
} // namespace

void upStage (const float* coefficients, int numCoefficients, float* states, const float* input, float* output, int numSamples)
{
    Sections sections (coefficients, numCoefficients, states);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = _mm_loadu_ps (input + 4 * i);
        _mm256_storeu_ps (output + 8 * i, sections.process (_mm256_set_m128 (x, x)));
    }
    sections.store (states);
}

void downStage (const float* coefficients, int numCoefficients, float* states, float* delay, const float* input,
                float* output, int numSamples)
{
    Sections sections (coefficients, numCoefficients, states);
    const auto half = _mm_set1_ps (0.5f);
    auto delayed = _mm_loadu_ps (delay);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto y = sections.process (_mm256_loadu_ps (input + 8 * i));
        _mm_storeu_ps (output + 4 * i, _mm_mul_ps (_mm_add_ps (delayed, _mm256_castps256_ps128 (y)), half));
        delayed = _mm256_extractf128_ps (y, 1);
    }
    _mm_storeu_ps (delay, delayed);
    sections.store (states);
}
} // namespace LaneOversamplerAvx2
} // namespace Drovak
