#pragma once

#include <cmath>

// log10 and 10^x over arrays of floats. With SLEEF (DROVAK_USE_SLEEF, set by the build when
// libsleef is found) on x86-64 they run in SIMD lanes: eight at a time with AVX2 where the CPU
// has it (Cpu::hasAvx2), four at a time with SSE2 otherwise; the binary itself stays built
// for the baseline. SLEEF's u10 functions are within 1.0 ulp of the exact result (the C
// library's are within about 1 ulp too). Every call on a machine takes the same path, and a
// tail shorter than the lanes is padded, so every element gets exactly the result it would get
// anywhere else in a longer array: one call per frame and one call per block agree to the
// last bit.
#if DROVAK_USE_SLEEF && (defined(__x86_64__) || defined(_M_X64))
 #define DROVAK_VECTOR_MATH_SLEEF 1
#endif

namespace Drovak
{
namespace VectorMath
{

#if DROVAK_VECTOR_MATH_SLEEF
void log10 (float* out, const float* in, int n);
void exp10 (float* out, const float* in, int n);

// The four-lane path, which runs where the eight-lane one does not.
namespace Sse2
{
void log10 (float* out, const float* in, int n);
void exp10 (float* out, const float* in, int n);
} // namespace Sse2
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
