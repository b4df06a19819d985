/*
 * Two doubles move through a register type chosen at build time: of or both put values in, the
 * three operators combine them lane by lane, and left and right read them out. Comparisons and
 * isFinite give masks, which either and bothOf combine, select uses to choose between two values,
 * and bits and all collapse into two bits. In the SSE and NEON builds a mask lane is all-ones or
 * all-zeros; in the scalar build it is 1.0 or 0.0. Masks should therefore only pass through these
 * mask functions and never into arithmetic.
 */
#pragma once

// Two double-precision values in the two lanes of one SIMD register (SSE2 on x86-64, NEON on
// arm64, plain doubles elsewhere), so that a filter runs both channels with the instructions
// of one. Each lane sees exactly the operations, in the order, that scalar code gives its
// channel: the results are the same to the last bit (the library is built without
// contraction into fused multiply-adds). Comparisons give masks for select, either and bothOf,
// which choose per lane without a branch.
#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 // Picks the branch of the struct below; the NEON macro likewise, and neither macro set means the
 // scalar fields.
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

    // _mm_set_pd takes the high lane first, so right is passed first and left lands in lane 0, the
    // lane left() reads.
    static DoubleLanes of (double left, double right) { return { _mm_set_pd (right, left) }; }
    double left() const { return _mm_cvtsd_f64 (v); }
    // unpackhi copies the high lane into both lanes, so reading the low lane returns right.
    double right() const { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) { return { _mm_add_pd (a.v, b.v) }; }
    friend DoubleLanes operator- (DoubleLanes a, DoubleLanes b) { return { _mm_sub_pd (a.v, b.v) }; }
    friend DoubleLanes operator* (DoubleLanes a, DoubleLanes b) { return { _mm_mul_pd (a.v, b.v) }; }

    static DoubleLanes both (double x) { return { _mm_set1_pd (x) }; }
    // An ordered comparison: a lane holding a NaN on either side gives an all-zeros mask, which is
    // what lets EnvelopeLanes hold a NaN target.
    static DoubleLanes greaterThan (DoubleLanes a, DoubleLanes b) { return { _mm_cmpgt_pd (a.v, b.v) }; }
    static DoubleLanes lessThan (DoubleLanes a, DoubleLanes b) { return { _mm_cmplt_pd (a.v, b.v) }; }
    // x - x is 0 for any finite x but NaN for an infinity or a NaN, and NaN never equals 0; for
    // example inf - inf gives NaN, so that lane's mask is zero.
    static DoubleLanes isFinite (DoubleLanes a) { return { _mm_cmpeq_pd (_mm_sub_pd (a.v, a.v), _mm_setzero_pd()) }; }
    static bool all (DoubleLanes mask) { return bits (mask) == 3; }
    // movemask takes each lane's sign bit: bit 0 from left, bit 1 from right. An all-ones lane has
    // its sign set, so both lanes true gives 3.
    static int bits (DoubleLanes mask) { return _mm_movemask_pd (mask.v); }
    static DoubleLanes either (DoubleLanes mask, DoubleLanes other) { return { _mm_or_pd (mask.v, other.v) }; }
    static DoubleLanes bothOf (DoubleLanes mask, DoubleLanes other) { return { _mm_and_pd (mask.v, other.v) }; }
    static DoubleLanes select (DoubleLanes mask, DoubleLanes ifTrue, DoubleLanes ifFalse)
    {
        // (mask & ifTrue) | (~mask & ifFalse) takes whole lanes only because each mask lane is
        // all-ones or all-zeros.
        return { _mm_or_pd (_mm_and_pd (mask.v, ifTrue.v), _mm_andnot_pd (mask.v, ifFalse.v)) };
    }
#elif DROVAK_DOUBLE_LANES_NEON
    float64x2_t v;

    // Fills both lanes with left, then overwrites lane 1 with right.
    static DoubleLanes of (double left, double right) { return { vsetq_lane_f64 (right, vdupq_n_f64 (left), 1) }; }
    double left() const { return vgetq_lane_f64 (v, 0); }
    double right() const { return vgetq_lane_f64 (v, 1); }

    friend DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) { return { vaddq_f64 (a.v, b.v) }; }
    friend DoubleLanes operator- (DoubleLanes a, DoubleLanes b) { return { vsubq_f64 (a.v, b.v) }; }
    friend DoubleLanes operator* (DoubleLanes a, DoubleLanes b) { return { vmulq_f64 (a.v, b.v) }; }

    static DoubleLanes both (double x) { return { vdupq_n_f64 (x) }; }
    // The comparison yields 64-bit integer lanes; reinterpreting them as doubles lets the mask
    // live in the same field as the values.
    static DoubleLanes greaterThan (DoubleLanes a, DoubleLanes b) { return { vreinterpretq_f64_u64 (vcgtq_f64 (a.v, b.v)) }; }
    static DoubleLanes lessThan (DoubleLanes a, DoubleLanes b) { return { vreinterpretq_f64_u64 (vcltq_f64 (a.v, b.v)) }; }
    static DoubleLanes isFinite (DoubleLanes a) { return { vreinterpretq_f64_u64 (vceqq_f64 (vsubq_f64 (a.v, a.v), vdupq_n_f64 (0.0))) }; }
    static bool all (DoubleLanes mask) { return bits (mask) == 3; }
    // Lane 0 masked with 1 and lane 1 masked with 2 give the same 0 to 3 as SSE's movemask; for
    // example lane 0 all-ones and lane 1 zero give 1.
    static int bits (DoubleLanes mask) { return static_cast<int> ((vgetq_lane_u64 (vreinterpretq_u64_f64 (mask.v), 0) & 1) | (vgetq_lane_u64 (vreinterpretq_u64_f64 (mask.v), 1) & 2)); }
    static DoubleLanes either (DoubleLanes mask, DoubleLanes other)
    {
        return { vreinterpretq_f64_u64 (vorrq_u64 (vreinterpretq_u64_f64 (mask.v), vreinterpretq_u64_f64 (other.v))) };
    }
    static DoubleLanes bothOf (DoubleLanes mask, DoubleLanes other)
    {
        return { vreinterpretq_f64_u64 (vandq_u64 (vreinterpretq_u64_f64 (mask.v), vreinterpretq_u64_f64 (other.v))) };
    }
    static DoubleLanes select (DoubleLanes mask, DoubleLanes ifTrue, DoubleLanes ifFalse)
    {
        // vbslq takes each bit from ifTrue where the mask bit is set, otherwise from ifFalse.
        return { vbslq_f64 (vreinterpretq_u64_f64 (mask.v), ifTrue.v, ifFalse.v) };
    }
#else
    double l, r;

    static DoubleLanes of (double left, double right) { return { left, right }; }
    double left() const { return l; }
    double right() const { return r; }

    friend DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) { return { a.l + b.l, a.r + b.r }; }
    friend DoubleLanes operator- (DoubleLanes a, DoubleLanes b) { return { a.l - b.l, a.r - b.r }; }
    friend DoubleLanes operator* (DoubleLanes a, DoubleLanes b) { return { a.l * b.l, a.r * b.r }; }

    // Masks hold 1 for true and 0 for false here.
    static DoubleLanes both (double x) { return { x, x }; }
    static DoubleLanes greaterThan (DoubleLanes a, DoubleLanes b) { return { a.l > b.l ? 1.0 : 0.0, a.r > b.r ? 1.0 : 0.0 }; }
    static DoubleLanes lessThan (DoubleLanes a, DoubleLanes b) { return { a.l < b.l ? 1.0 : 0.0, a.r < b.r ? 1.0 : 0.0 }; }
    static DoubleLanes isFinite (DoubleLanes a) { return { a.l - a.l == 0.0 ? 1.0 : 0.0, a.r - a.r == 0.0 ? 1.0 : 0.0 }; }
    static bool all (DoubleLanes mask) { return bits (mask) == 3; }
    // Any nonzero lane counts as true, matching the 1.0 that the comparisons store.
    static int bits (DoubleLanes mask) { return (mask.l != 0.0 ? 1 : 0) | (mask.r != 0.0 ? 2 : 0); }
    static DoubleLanes either (DoubleLanes m, DoubleLanes o) { return { m.l != 0.0 || o.l != 0.0 ? 1.0 : 0.0, m.r != 0.0 || o.r != 0.0 ? 1.0 : 0.0 }; }
    static DoubleLanes bothOf (DoubleLanes m, DoubleLanes o) { return { m.l != 0.0 && o.l != 0.0 ? 1.0 : 0.0, m.r != 0.0 && o.r != 0.0 ? 1.0 : 0.0 }; }
    // Unlike the SIMD forms, this one tests each mask lane against zero rather than blending bits.
    static DoubleLanes select (DoubleLanes m, DoubleLanes t, DoubleLanes f) { return { m.l != 0.0 ? t.l : f.l, m.r != 0.0 ? t.r : f.r }; }
#endif
};

} // namespace Drovak
