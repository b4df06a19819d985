#include "VectorMath.h"

#if DROVAK_VECTOR_MATH_SLEEF
 #include "CpuFeatures.h"

 #if DROVAK_AVX2_KERNELS
  #include "VectorMathAvx2.h"
 #endif

 #include <emmintrin.h>
 #include <sleef.h>

namespace Drovak
{
namespace VectorMath
{
namespace
{
// A tail shorter than the lanes is padded with a value whose result is finite.
template <typename Function>
void applyInFourLanes (float* out, const float* in, int n, float padding, Function&& function)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, function (_mm_loadu_ps (in + i)));

    if (i < n)
    {
        float lanes[4] = { padding, padding, padding, padding };
        for (int k = 0; i + k < n; ++k)
            lanes[k] = in[i + k];
        _mm_storeu_ps (lanes, function (_mm_loadu_ps (lanes)));
        for (int k = 0; i + k < n; ++k)
            out[i + k] = lanes[k];
    }
}
} // namespace

// SSE2's kernels by name, not SLEEF's dispatcher: the baseline path is the same on every
// machine (and testable on any), and no dispatcher asks the CPU on an audio thread.
void Sse2::log10 (float* out, const float* in, int n)
{
    applyInFourLanes (out, in, n, 1.0f, [] (__m128 x) { return Sleef_log10f4_u10sse2 (x); });
}

void Sse2::exp10 (float* out, const float* in, int n)
{
    applyInFourLanes (out, in, n, 0.0f, [] (__m128 x) { return Sleef_exp10f4_u10sse2 (x); });
}

void log10 (float* out, const float* in, int n)
{
 #if DROVAK_AVX2_KERNELS
    if (Cpu::hasAvx2())
    {
        Avx2::log10 (out, in, n);
        return;
    }
 #endif
    Sse2::log10 (out, in, n);
}

void exp10 (float* out, const float* in, int n)
{
 #if DROVAK_AVX2_KERNELS
    if (Cpu::hasAvx2())
    {
        Avx2::exp10 (out, in, n);
        return;
    }
 #endif
    Sse2::exp10 (out, in, n);
}

} // namespace VectorMath
} // namespace Drovak
#endif
