#pragma once

// Two channels of a signal in the two low lanes of one SIMD register, so that a filter runs
// both channels with the instructions of one. Each lane sees exactly the operations, in the
// order, that the scalar code gives its channel: the results are the same to the last bit
// (the library is built without contraction into fused multiply-adds).
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define DROVAK_LANES_SSE 1
#elif defined(__aarch64__) || defined(__ARM_NEON)
 #include <arm_neon.h>
 #define DROVAK_LANES_NEON 1
#endif

namespace Drovak
{

struct StereoLanes
{
#if DROVAK_LANES_SSE
    __m128 v;

    static StereoLanes of (float left, float right) { return { _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right)) }; }
    static StereoLanes all (float x) { return { _mm_set1_ps (x) }; }
    static StereoLanes load (const float* left, const float* right) { return { _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right)) }; }
    void store (float* left, float* right) const
    {
        _mm_store_ss (left, v);
        _mm_store_ss (right, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    float left() const { return _mm_cvtss_f32 (v); }
    float right() const { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend StereoLanes operator+ (StereoLanes a, StereoLanes b) { return { _mm_add_ps (a.v, b.v) }; }
    friend StereoLanes operator- (StereoLanes a, StereoLanes b) { return { _mm_sub_ps (a.v, b.v) }; }
    friend StereoLanes operator* (StereoLanes a, StereoLanes b) { return { _mm_mul_ps (a.v, b.v) }; }
#elif DROVAK_LANES_NEON
    float32x2_t v;

    static StereoLanes of (float left, float right) { return { vset_lane_f32 (right, vdup_n_f32 (left), 1) }; }
    static StereoLanes all (float x) { return { vdup_n_f32 (x) }; }
    static StereoLanes load (const float* left, const float* right) { return of (*left, *right); }
    void store (float* left, float* right) const
    {
        *left = vget_lane_f32 (v, 0);
        *right = vget_lane_f32 (v, 1);
    }
    float left() const { return vget_lane_f32 (v, 0); }
    float right() const { return vget_lane_f32 (v, 1); }

    friend StereoLanes operator+ (StereoLanes a, StereoLanes b) { return { vadd_f32 (a.v, b.v) }; }
    friend StereoLanes operator- (StereoLanes a, StereoLanes b) { return { vsub_f32 (a.v, b.v) }; }
    friend StereoLanes operator* (StereoLanes a, StereoLanes b) { return { vmul_f32 (a.v, b.v) }; }
#else
    float l, r;

    static StereoLanes of (float left, float right) { return { left, right }; }
    static StereoLanes all (float x) { return { x, x }; }
    static StereoLanes load (const float* left, const float* right) { return { *left, *right }; }
    void store (float* left, float* right) const
    {
        *left = l;
        *right = r;
    }
    float left() const { return l; }
    float right() const { return r; }

    friend StereoLanes operator+ (StereoLanes a, StereoLanes b) { return { a.l + b.l, a.r + b.r }; }
    friend StereoLanes operator- (StereoLanes a, StereoLanes b) { return { a.l - b.l, a.r - b.r }; }
    friend StereoLanes operator* (StereoLanes a, StereoLanes b) { return { a.l * b.l, a.r * b.r }; }
#endif
};

} // namespace Drovak
