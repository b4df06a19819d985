#pragma once

// Two double-precision values in the two lanes of one SIMD register (SSE2 on x86-64, NEON on
// arm64, plain doubles elsewhere), so that a filter runs both channels with the instructions
// of one. Each lane sees exactly the operations, in the order, that scalar code gives its
// channel: the results are the same to the last bit (the library is built without
// contraction into fused multiply-adds).
#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define DROVAK_DOUBLE_LANES_SSE 1
#elif defined(__aarch64__)
 #include <arm_neon.h>
 #define DROVAK_DOUBLE_LANES_NEON 1
#endif

namespace Drovak
{

struct DoubleLanes
{
#if DROVAK_DOUBLE_LANES_SSE
    __m128d v;

    static DoubleLanes of (double left, double right) { return { _mm_set_pd (right, left) }; }
    double left() const { return _mm_cvtsd_f64 (v); }
    double right() const { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) { return { _mm_add_pd (a.v, b.v) }; }
    friend DoubleLanes operator- (DoubleLanes a, DoubleLanes b) { return { _mm_sub_pd (a.v, b.v) }; }
    friend DoubleLanes operator* (DoubleLanes a, DoubleLanes b) { return { _mm_mul_pd (a.v, b.v) }; }
#elif DROVAK_DOUBLE_LANES_NEON
    float64x2_t v;

    static DoubleLanes of (double left, double right) { return { vsetq_lane_f64 (right, vdupq_n_f64 (left), 1) }; }
    double left() const { return vgetq_lane_f64 (v, 0); }
    double right() const { return vgetq_lane_f64 (v, 1); }

    friend DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) { return { vaddq_f64 (a.v, b.v) }; }
    friend DoubleLanes operator- (DoubleLanes a, DoubleLanes b) { return { vsubq_f64 (a.v, b.v) }; }
    friend DoubleLanes operator* (DoubleLanes a, DoubleLanes b) { return { vmulq_f64 (a.v, b.v) }; }
#else
    double l, r;

    static DoubleLanes of (double left, double right) { return { left, right }; }
    double left() const { return l; }
    double right() const { return r; }

    friend DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) { return { a.l + b.l, a.r + b.r }; }
    friend DoubleLanes operator- (DoubleLanes a, DoubleLanes b) { return { a.l - b.l, a.r - b.r }; }
    friend DoubleLanes operator* (DoubleLanes a, DoubleLanes b) { return { a.l * b.l, a.r * b.r }; }
#endif
};

} // namespace Drovak
