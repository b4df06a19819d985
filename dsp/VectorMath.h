#pragma once

#include <cmath>

// log10 and 10^x over arrays of floats. With SLEEF (DROVAK_USE_SLEEF, set by the build when
// libsleef is found) they run four lanes at a time through SLEEF's dispatchers, which pick the
// widest instruction set the CPU offers at run time; the binary itself stays built for the
// baseline. SLEEF's u10 functions are within 1.0 ulp of the exact result (the C library's are
// within about 1 ulp too). A tail shorter than four lanes is padded, so every element gets
// exactly the result it would get anywhere else in a longer array: one call per frame and one
// call per block agree to the last bit.
#if DROVAK_USE_SLEEF && (defined(__SSE2__) || defined(_M_X64))
 #include <sleef.h>
 #define DROVAK_VECTOR_MATH_SLEEF 1
#endif

namespace Drovak
{
namespace VectorMath
{

#if DROVAK_VECTOR_MATH_SLEEF
template <typename Function>
inline void applyInLanes (float* out, const float* in, int n, float padding, Function&& function)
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

inline void log10 (float* out, const float* in, int n)
{
    applyInLanes (out, in, n, 1.0f, [] (__m128 x) { return Sleef_log10f4_u10 (x); });
}

inline void exp10 (float* out, const float* in, int n)
{
    applyInLanes (out, in, n, 0.0f, [] (__m128 x) { return Sleef_exp10f4_u10 (x); });
}
#else
inline void log10 (float* out, const float* in, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::log10 (in[i]);
}

inline void exp10 (float* out, const float* in, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::pow (10.0f, in[i]);
}
#endif

// The double build keeps the C library's functions: it is the reference, not the fast path.
inline void log10 (double* out, const double* in, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::log10 (in[i]);
}

inline void exp10 (double* out, const double* in, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::pow (10.0, in[i]);
}

} // namespace VectorMath
} // namespace Drovak
