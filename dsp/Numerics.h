#pragma once

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
 #include <xmmintrin.h>
 #define DROVAK_X86 1
#elif defined(__aarch64__)
 #define DROVAK_ARM64 1
#endif

// The compressor library's shared constants and numeric helpers.
namespace Drovak
{
namespace Compressor
{

// The library's constants are single-precision values; the double build widens them rather
// than using more exact literals, so both builds share one set of numbers.
template <typename T> constexpr T msToSeconds = static_cast<T> (0.001f);
template <typename T> constexpr T logResidual99 = static_cast<T> (-4.605f);           // ln 0.01: 99 % of a step
template <typename T> constexpr T logResidualTimeConstant = static_cast<T> (-1.0023935f); // ln 0.367: 63.3 % of a step
template <typename T> constexpr T twoPi = static_cast<T> (6.2831855f);
template <typename T> constexpr T halfLn2 = static_cast<T> (0.34657359f);

constexpr float defaultSampleRate = 44100.0f;

// Coefficient of a one-pole that covers (1 - e^logResidual) of a step in timeMs.
template <typename T>
T onePoleCoefficient (T timeMs, T logResidual, T sampleRate)
{
    if (timeMs == static_cast<T> (0))
        return static_cast<T> (1);

    return static_cast<T> (1) - std::exp (logResidual / (timeMs * msToSeconds<T> * sampleRate));
}

// Denormal results flush to zero and denormal inputs read as zero, for the calling thread.
// The mode is left set: the caller owns the thread for the whole of its processing.
inline void enableFlushToZero() noexcept
{
#if DROVAK_X86
    constexpr unsigned int ftzDaz = 0x8040u;
    const auto csr = _mm_getcsr();
    if ((csr & ftzDaz) != ftzDaz)
        _mm_setcsr (csr | ftzDaz);
#elif DROVAK_ARM64
    constexpr std::uint64_t fz = std::uint64_t { 1 } << 24;
    std::uint64_t fpcr;
    asm volatile ("mrs %0, fpcr" : "=r"(fpcr));
    if ((fpcr & fz) == 0)
        asm volatile ("msr fpcr, %0" : : "r"(fpcr | fz));
#endif
}

// True for every number but NaN and the infinities; a plain comparison, cheap on the audio path.
template <typename T>
inline bool isFinite (T x)
{
    return x - x == static_cast<T> (0);
}

} // namespace Compressor
} // namespace Drovak
