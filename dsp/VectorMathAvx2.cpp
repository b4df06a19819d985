// Built with AVX2 and FMA enabled. Nothing here may be shared with code built for the baseline
// (no inline functions or templates from other headers), or the linker could keep this file's
// AVX2 copy of one for a CPU without AVX2.
#include "VectorMathAvx2.h"

#include <immintrin.h>
#include <sleef.h>

namespace Drovak
{
namespace VectorMath
{
namespace Avx2
{
namespace
{
// A tail shorter than the lanes is padded with a value whose result is finite. A template in an
// anonymous namespace stays this file's own.
template <typename Function>
void applyInEightLanes (float* out, const float* in, int n, float padding, Function function)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (out + i, function (_mm256_loadu_ps (in + i)));

    if (i < n)
    {
        float lanes[8];
        for (int k = 0; k < 8; ++k)
            lanes[k] = i + k < n ? in[i + k] : padding;
        _mm256_storeu_ps (lanes, function (_mm256_loadu_ps (lanes)));
        for (int k = 0; i + k < n; ++k)
            out[i + k] = lanes[k];
    }
}
} // namespace

void log10 (float* out, const float* in, int n)
{
    applyInEightLanes (out, in, n, 1.0f, Sleef_log10f8_u10avx2);
}

void exp10 (float* out, const float* in, int n)
{
    applyInEightLanes (out, in, n, 0.0f, Sleef_exp10f8_u10avx2);
}
} // namespace Avx2
} // namespace VectorMath
} // namespace Drovak
