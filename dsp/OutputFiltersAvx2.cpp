// Built with AVX2 enabled, without FMA: per lane the arithmetic stays the baseline's. Nothing
// here may be shared with code built for the baseline (no inline functions or templates from
// other headers), or the linker could keep this file's AVX2 copy of one for a CPU without it.
#include "OutputFiltersAvx2.h"

#include <immintrin.h>

namespace Drovak
{
namespace OutputFiltersAvx2
{
namespace
{
struct Registers
{
    explicit Registers (const Sections& s)
        : b0 (_mm256_loadu_pd (s.b0)), b1 (_mm256_loadu_pd (s.b1)), b2 (_mm256_loadu_pd (s.b2)),
          a1 (_mm256_loadu_pd (s.a1)), a2 (_mm256_loadu_pd (s.a2)),
          x1 (_mm256_loadu_pd (s.x1)), x2 (_mm256_loadu_pd (s.x2)), y1 (_mm256_loadu_pd (s.y1)), y2 (_mm256_loadu_pd (s.y2))
    {
    }

    void store (Sections& s) const
    {
        _mm256_storeu_pd (s.x1, x1);
        _mm256_storeu_pd (s.x2, x2);
        _mm256_storeu_pd (s.y1, y1);
        _mm256_storeu_pd (s.y2, y2);
    }

    // y = b0 x + b1 x1 + b2 x2 - a2 y2 - a1 y1, left to right, as BiquadLanes forms it.
    __m256d output (__m256d x) const
    {
        auto y = _mm256_add_pd (_mm256_mul_pd (b0, x), _mm256_mul_pd (b1, x1));
        y = _mm256_add_pd (y, _mm256_mul_pd (b2, x2));
        y = _mm256_sub_pd (y, _mm256_mul_pd (a2, y2));
        return _mm256_sub_pd (y, _mm256_mul_pd (a1, y1));
    }

    __m256d step (__m256d x)
    {
        const auto y = output (x);
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        return y;
    }

    // A step for the lanes in mask (a blend mask: bit k for lane k) only; the others keep
    // their states.
    template <int mask>
    __m256d stepLanes (__m256d x)
    {
        const auto y = output (x);
        y2 = _mm256_blend_pd (y2, y1, mask);
        y1 = _mm256_blend_pd (y1, y, mask);
        x2 = _mm256_blend_pd (x2, x1, mask);
        x1 = _mm256_blend_pd (x1, x, mask);
        return y;
    }

    __m256d b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

constexpr int highPassLanes = 0x3;
constexpr int lowPassLanes = 0xc;

__m128d frameOf (const float* left, const float* right, int i)
{
    return _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)));
}

// The low-pass lanes' outputs, as floats, into frame i.
void storeLowPass (__m256d y, float* left, float* right, int i)
{
    const auto out = _mm_cvtpd_ps (_mm256_extractf128_pd (y, 1));
    _mm_store_ss (left + i, out);
    _mm_store_ss (right + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
}

__m256d join (__m128d lower, __m128d upper)
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (lower), upper, 1);
}
} // namespace

void process (Sections& sections, float* left, float* right, int numFrames)
{
    if (numFrames <= 0)
        return;

    Registers r (sections);

    // The low-pass runs `lag` frames behind the high-pass: a step's low-pass input is then a
    // high-pass output from several steps before, and the steps need not wait for each other
    // through it (a register's lanes are ready together, and the low-pass input enters the
    // sum first).
    constexpr int lag = 4;
    __m128d highPassed[lag];
    const int lead = numFrames < lag ? numFrames : lag;

    for (int i = 0; i < lead; ++i)
        highPassed[i] = _mm256_castpd256_pd128 (r.stepLanes<highPassLanes> (join (frameOf (left, right, i), _mm_setzero_pd())));

    for (int i = lag; i < numFrames; ++i)
    {
        const auto slot = i % lag;
        const auto y = r.step (join (frameOf (left, right, i), highPassed[slot]));
        storeLowPass (y, left, right, i - lag);
        highPassed[slot] = _mm256_castpd256_pd128 (y);
    }

    for (int i = numFrames - lead; i < numFrames; ++i)
        storeLowPass (r.stepLanes<lowPassLanes> (join (_mm_setzero_pd(), highPassed[i % lag])), left, right, i);

    r.store (sections);
}
} // namespace OutputFiltersAvx2
} // namespace Drovak
