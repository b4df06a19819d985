#pragma once

#include "FourLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

// Peak envelope for the meters: takes over a rising input at once, falls back with a time
// constant of 0.1 s (to 1/e) at the rate it was prepared for.
class PeakFollower
{
public:
    explicit PeakFollower (float sampleRateToUse)
    {
        prepare (sampleRateToUse);
    }

    void prepare (float sampleRateToUse)
    {
        sampleRate = sampleRateToUse;
        state = 0.0f;
        decay = std::exp (-1.0f / (timeConstant * sampleRate));
        releaseCoeff = 1.0f - decay;

        double power = 1.0;
        for (int k = 0; k <= longestChunk; ++k, power *= static_cast<double> (decay))
            chunkDecays[k] = static_cast<float> (power);
    }

    // x is a rectified sample. The fall is formed whatever x is and the rise chosen beside it,
    // so each step waits for one multiply and one add of the last.
    float process (float x)
    {
        const float falling = state * decay + releaseCoeff * x;
        state = x > state ? x : falling;
        return state;
    }

    // Steps two followers over a run of samples each, rectifying them, as process would one by
    // one, to within a few roundings.
    //
    // One step is s' = max (x, d s + c x) (the rule above, as d + c = 1), and any run of steps
    // composes to s' = max (A, D s + B): A is where the run ends from rest, B its linear part
    // and D = d^n. So a chunk of samples is cut into four segments that step side by side in
    // the lanes of one register, the segments are joined in pairs and the pairs joined, and
    // only then does the state take the chunk's A, B and D: the chain from chunk to chunk is
    // one multiply-add.
    static void followBlocks (PeakFollower& first, PeakFollower& second, const float* firstSamples,
                              const float* secondSamples, int numSamples)
    {
        // Too short for one chunk: reading a whole chunk would leave the run.
        if (numSamples < 16)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                first.process (std::abs (firstSamples[i]));
                second.process (std::abs (secondSamples[i]));
            }
            return;
        }

        // Long segments spread the joins over more samples; short ones suit short blocks.
        int start = 0;
        const auto follow = [&] (auto segment)
        {
            constexpr int length = 4 * decltype (segment)::value;
            for (; start + length <= numSamples; start += length)
            {
                first.followChunk<decltype (segment)::value, false> (firstSamples + start, length);
                second.followChunk<decltype (segment)::value, false> (secondSamples + start, length);
            }
        };
        follow (std::integral_constant<int, 16>());
        follow (std::integral_constant<int, 8>());
        follow (std::integral_constant<int, 4>());

        // A tail: the last 16 samples, with those already followed masked out. As zeros at the
        // start of a chunk they change nothing.
        if (start < numSamples)
        {
            const auto tail = numSamples - start;
            first.followChunk<4, true> (firstSamples + numSamples - 16, tail);
            second.followChunk<4, true> (secondSamples + numSamples - 16, tail);
        }
    }

    float getState() const { return state; }

private:
    static constexpr int longestChunk = 64;

    // Follows a chunk of four segments of segmentLength samples. When masked, only the chunk's
    // last `used` samples are new to the follower.
    template <int segmentLength, bool masked>
    void followChunk (const float* x, int used)
    {
        using Lanes = Drovak::FourLanes;
        constexpr int rows = segmentLength;
        constexpr int rowsApart = segmentLength / 4;

        // Row r holds samples 4r to 4r + 3. Four rows segmentLength / 4 apart, transposed, give
        // lane k the next four samples of segment k (from sample segmentLength k on), so that
        // each lane steps through one segment in order.
        Lanes samples[static_cast<std::size_t> (rows)];
        auto top = Lanes::all (0.0f);
        for (int r = 0; r < rows; ++r)
        {
            samples[r] = abs (Lanes::load (x + 4 * r));
            if constexpr (masked)
                samples[r] = samples[r] & Lanes::loadBits (laneMasks + used + 4 * r);
            top = max (top, samples[r]);
        }

        const auto d = Lanes::all (decay);
        const auto c = Lanes::all (releaseCoeff);
        auto fromRest = Lanes::all (0.0f);
        auto linear = Lanes::all (0.0f);
        for (int group = 0; group < rowsApart; ++group)
        {
            Lanes quarter[4] = { samples[group], samples[group + rowsApart], samples[group + 2 * rowsApart], samples[group + 3 * rowsApart] };
            Lanes::transpose (quarter);
            for (const auto& sample : quarter)
            {
                const auto share = c * sample;
                fromRest = max (sample, fromRest * d + share);
                linear = linear * d + share;
            }
        }

        // Segments joined in pairs, then the pairs: max (A2, D A1 + B2) and D B1 + B2, with D
        // the earlier run's decay.
        const auto laterB = linear.movedDown<1>();
        const auto pairDecay = Lanes::all (chunkDecays[segmentLength]);
        fromRest = max (fromRest.movedDown<1>(), fromRest * pairDecay + laterB);
        linear = linear * pairDecay + laterB;

        const auto laterPairB = linear.movedDown<2>();
        const auto halfDecay = Lanes::all (chunkDecays[2 * segmentLength]);
        fromRest = max (fromRest.movedDown<2>(), fromRest * halfDecay + laterPairB);
        linear = linear * halfDecay + laterPairB;

        // The sums gather a few roundings; the state can never rise above what it was and what
        // came in, so a steady level reads as that level, full scale included.
        const float joined = std::max (fromRest.lane0(), chunkDecays[used] * state + linear.lane0());
        state = std::min (joined, std::max (state, largestLane (top)));
    }

    static float largestLane (Drovak::FourLanes lanes)
    {
        lanes = max (lanes, lanes.movedDown<2>());
        return max (lanes, lanes.movedDown<1>()).lane0();
    }

    // Zeros, then ones: read from `used` on, the last `used` of 16 samples pass.
    static constexpr std::uint32_t laneMasks[32] = { 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
        ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u };

    float sampleRate = 44100.0f;
    float state = 0.0f;
    float releaseCoeff = 0.0f;
    float decay = 0.0f;
    float timeConstant = 0.1f; // seconds

    // d^k, formed in double precision and rounded once.
    float chunkDecays[longestChunk + 1] {};
};
