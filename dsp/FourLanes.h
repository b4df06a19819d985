/*
 * Four floats move through a register type chosen at build time: of, all, load and loadBits put
 * them in, the operators and max and abs combine them lane by lane, and store, lane0 and lane1
 * read them out. withLane0 and withLanes01 replace the low lanes and keep the rest, which is how
 * the oversampler writes two processed channels back over the other two. loadBits brings in raw
 * bit patterns as masks for &, while movedDown and transpose rearrange lanes. Every branch keeps
 * the same lane order, with the first argument of of in lane 0.
 */
#pragma once

// Four channels of a signal in the four lanes of one SIMD register (SSE2 on x86-64, NEON on
// arm64, plain floats elsewhere). max is for finite values (where NaNs meet, the instruction
// sets differ); movedDown<k> shifts lane k to lane 0 and fills the top with zeros; & keeps the
// bits a mask of all-ones or all-zeros lanes lets through; transpose swaps lanes and registers
// of four, as of a 4 x 4 matrix. Each lane sees exactly the operations, in the order, that
// scalar code gives its channel: the results are the same to the last bit (the library is
// built without contraction into fused multiply-adds).
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 // Picks the branch of the struct below; the NEON macro likewise, and neither macro set means the
 // plain float array.
 #define DROVAK_FOUR_LANES_SSE 1
#elif defined(__aarch64__) || defined(__ARM_NEON)
 #include <arm_neon.h>
 #define DROVAK_FOUR_LANES_NEON 1
#else
 #include <cmath>
 #include <cstring>
 #include <utility>
#endif

#include <cstdint>

namespace Drovak
{

struct FourLanes
{
#if DROVAK_FOUR_LANES_SSE
    __m128 v;

    // setr takes its arguments in lane order, so a lands in lane 0.
    static FourLanes of (float a, float b, float c, float d) { return { _mm_setr_ps (a, b, c, d) }; }
    static FourLanes all (float x) { return { _mm_set1_ps (x) }; }
    // An unaligned load: in needs four readable floats and no particular alignment.
    static FourLanes load (const float* in) { return { _mm_loadu_ps (in) }; }
    // The bits are reinterpreted without conversion, so a mask word of 0xFFFFFFFF arrives as an
    // all-ones lane.
    static FourLanes loadBits (const std::uint32_t* in) { return { _mm_castsi128_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (in))) }; }
    void store (float* out) const { _mm_storeu_ps (out, v); }
    float lane0() const { return _mm_cvtss_f32 (v); }
    // The shuffle broadcasts lane 1 into every lane, and the low one is read.
    float lane1() const { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }
    // The standard macro transposes the four registers in place.
    static void transpose (FourLanes (&rows)[4]) { _MM_TRANSPOSE4_PS (rows[0].v, rows[1].v, rows[2].v, rows[3].v); }
    template <int k>
    FourLanes movedDown() const { return { _mm_castsi128_ps (_mm_srli_si128 (_mm_castps_si128 (v), 4 * k)) }; }
    // move_ss takes lane 0 from the second operand and lanes 1 to 3 from v.
    FourLanes withLane0 (float a) const { return { _mm_move_ss (v, _mm_set_ss (a)) }; }
    FourLanes withLanes01 (float a, float b) const
    {
        // unpacklo of the two scalars gives (a, b, 0, 0); the shuffle then takes lanes 0 and 1
        // from that and lanes 2 and 3 from v.
        return { _mm_shuffle_ps (_mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)), v, _MM_SHUFFLE (3, 2, 1, 0)) };
    }

    friend FourLanes operator+ (FourLanes a, FourLanes b) { return { _mm_add_ps (a.v, b.v) }; }
    friend FourLanes operator- (FourLanes a, FourLanes b) { return { _mm_sub_ps (a.v, b.v) }; }
    friend FourLanes operator* (FourLanes a, FourLanes b) { return { _mm_mul_ps (a.v, b.v) }; }
    // maxps returns b whenever a > b fails, a NaN on either side included.
    friend FourLanes max (FourLanes a, FourLanes b) { return { _mm_max_ps (a.v, b.v) }; }
    // -0.0f has only the sign bit set, so andnot clears just the sign of each lane.
    friend FourLanes abs (FourLanes a) { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
    friend FourLanes operator& (FourLanes a, FourLanes mask) { return { _mm_and_ps (a.v, mask.v) }; }
#elif DROVAK_FOUR_LANES_NEON
    float32x4_t v;

    static FourLanes of (float a, float b, float c, float d)
    {
        // The values go through a small array in lane order and are loaded in one instruction.
        const float values[4] = { a, b, c, d };
        return { vld1q_f32 (values) };
    }
    static FourLanes all (float x) { return { vdupq_n_f32 (x) }; }
    static FourLanes load (const float* in) { return { vld1q_f32 (in) }; }
    static FourLanes loadBits (const std::uint32_t* in) { return { vreinterpretq_f32_u32 (vld1q_u32 (in)) }; }
    void store (float* out) const { vst1q_f32 (out, v); }
    float lane0() const { return vgetq_lane_f32 (v, 0); }
    float lane1() const { return vgetq_lane_f32 (v, 1); }
    static void transpose (FourLanes (&rows)[4])
    {
        // vtrnq interleaves pairs: low.val[0] is (r0[0], r1[0], r0[2], r1[2]). Joining its low
        // half with high.val[0]'s low half gives column 0, (r0[0], r1[0], r2[0], r3[0]), and the
        // other three rows follow the same way.
        const auto low = vtrnq_f32 (rows[0].v, rows[1].v);
        const auto high = vtrnq_f32 (rows[2].v, rows[3].v);
        rows[0].v = vcombine_f32 (vget_low_f32 (low.val[0]), vget_low_f32 (high.val[0]));
        rows[1].v = vcombine_f32 (vget_low_f32 (low.val[1]), vget_low_f32 (high.val[1]));
        rows[2].v = vcombine_f32 (vget_high_f32 (low.val[0]), vget_high_f32 (high.val[0]));
        rows[3].v = vcombine_f32 (vget_high_f32 (low.val[1]), vget_high_f32 (high.val[1]));
    }
    template <int k>
    FourLanes movedDown() const { return { vextq_f32 (v, vdupq_n_f32 (0.0f), k) }; }
    FourLanes withLane0 (float a) const { return { vsetq_lane_f32 (a, v, 0) }; }
    FourLanes withLanes01 (float a, float b) const { return { vsetq_lane_f32 (b, vsetq_lane_f32 (a, v, 0), 1) }; }

    friend FourLanes operator+ (FourLanes a, FourLanes b) { return { vaddq_f32 (a.v, b.v) }; }
    friend FourLanes operator- (FourLanes a, FourLanes b) { return { vsubq_f32 (a.v, b.v) }; }
    friend FourLanes operator* (FourLanes a, FourLanes b) { return { vmulq_f32 (a.v, b.v) }; }
    friend FourLanes max (FourLanes a, FourLanes b) { return { vmaxq_f32 (a.v, b.v) }; }
    friend FourLanes abs (FourLanes a) { return { vabsq_f32 (a.v) }; }
    friend FourLanes operator& (FourLanes a, FourLanes mask)
    {
        return { vreinterpretq_f32_u32 (vandq_u32 (vreinterpretq_u32_f32 (a.v), vreinterpretq_u32_f32 (mask.v))) };
    }
#else
    // Plain arrays; these loops give the same lane results as the SIMD forms.
    float v[4];

    static FourLanes of (float a, float b, float c, float d) { return { { a, b, c, d } }; }
    static FourLanes all (float x) { return { { x, x, x, x } }; }
    static FourLanes load (const float* in) { return { { in[0], in[1], in[2], in[3] } }; }
    static FourLanes loadBits (const std::uint32_t* in)
    {
        FourLanes r;
        // memcpy reinterprets the bits without breaking aliasing rules.
        std::memcpy (r.v, in, sizeof (r.v));
        return r;
    }
    void store (float* out) const
    {
        for (int k = 0; k < 4; ++k)
            out[k] = v[k];
    }
    float lane0() const { return v[0]; }
    float lane1() const { return v[1]; }
    static void transpose (FourLanes (&rows)[4])
    {
        // Swapping each entry above the diagonal with its mirror below transposes the matrix, and
        // each pair is touched once.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                std::swap (rows[i].v[j], rows[j].v[i]);
    }
    template <int k>
    FourLanes movedDown() const
    {
        FourLanes r = all (0.0f);
        // Stops at lane 3 - k, so the top k lanes keep the zeros from all.
        for (int i = 0; i + k < 4; ++i)
            r.v[i] = v[i + k];
        return r;
    }
    FourLanes withLane0 (float a) const { return { { a, v[1], v[2], v[3] } }; }
    FourLanes withLanes01 (float a, float b) const { return { { a, b, v[2], v[3] } }; }

    friend FourLanes operator+ (FourLanes a, FourLanes b) { return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } }; }
    friend FourLanes operator- (FourLanes a, FourLanes b) { return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } }; }
    friend FourLanes operator* (FourLanes a, FourLanes b) { return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } }; }
    friend FourLanes max (FourLanes a, FourLanes b)
    {
        // Returns b whenever a > b fails, a NaN included, as maxps does.
        return { { a.v[0] > b.v[0] ? a.v[0] : b.v[0], a.v[1] > b.v[1] ? a.v[1] : b.v[1],
                   a.v[2] > b.v[2] ? a.v[2] : b.v[2], a.v[3] > b.v[3] ? a.v[3] : b.v[3] } };
    }
    // std::abs on a float clears the sign, as the other branches do.
    friend FourLanes abs (FourLanes a) { return { { std::abs (a.v[0]), std::abs (a.v[1]), std::abs (a.v[2]), std::abs (a.v[3]) } }; }
    friend FourLanes operator& (FourLanes a, FourLanes mask)
    {
        FourLanes r;
        for (int i = 0; i < 4; ++i)
        {
            std::uint32_t x, m;
            // The lane and the mask are copied to integers so the AND can work on their bits.
            std::memcpy (&x, &a.v[i], sizeof x);
            std::memcpy (&m, &mask.v[i], sizeof m);
            x &= m;
            std::memcpy (&r.v[i], &x, sizeof x);
        }
        return r;
    }
#endif
};

} // namespace Drovak
