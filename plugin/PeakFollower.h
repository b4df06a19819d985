#pragma once

#include "FourLanes.h"

#include <algorithm>
#include <cmath>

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
    // and D = d^n. So each follower's run is cut into four segments that step side by side in
    // the lanes of one vector register, the two followers' registers beside each other, and
    // the segments are joined in order at the end: each step of the dependency chains takes
    // four samples of each follower, not one.
    static void followBlocks (PeakFollower& first, PeakFollower& second, const float* firstSamples,
                              const float* secondSamples, int numSamples)
    {
        const int length = numSamples >= segments * minSegmentLength ? numSamples / segments : 0;
        PeakFollower* followers[] = { &first, &second };
        const float* samples[] = { firstSamples, secondSamples };

        if (length > 0)
        {
            using Lanes = Drovak::FourLanes;
            Lanes decays[2], shares[2], rest[2], linear[2], top[2];
            for (int f = 0; f < 2; ++f)
            {
                decays[f] = Lanes::all (followers[f]->decay);
                shares[f] = Lanes::all (followers[f]->releaseCoeff);
                rest[f] = linear[f] = top[f] = Lanes::all (0.0f);
            }

            for (int i = 0; i < length; ++i)
            {
                for (int f = 0; f < 2; ++f)
                {
                    const float* s = samples[f] + i;
                    const auto x = abs (Lanes::of (s[0], s[length], s[2 * length], s[3 * length]));
                    const auto share = shares[f] * x;
                    rest[f] = max (x, rest[f] * decays[f] + share);
                    linear[f] = linear[f] * decays[f] + share;
                    top[f] = max (top[f], x);
                }
            }

            for (int f = 0; f < 2; ++f)
            {
                float ends[segments], linearParts[segments], tops[segments];
                rest[f].store (ends);
                linear[f].store (linearParts);
                top[f].store (tops);

                // The linear part gathers the roundings of a whole segment; the state can
                // never rise above what it was and what came in, so a steady level reads as
                // that level, full scale included.
                auto& follower = *followers[f];
                const float decayOverSegment = power (follower.decay, length);
                for (int k = 0; k < segments; ++k)
                {
                    const float joined = std::max (ends[k], decayOverSegment * follower.state + linearParts[k]);
                    follower.state = std::min (joined, std::max (follower.state, tops[k]));
                }
            }
        }

        for (int i = segments * length; i < numSamples; ++i)
        {
            first.process (std::abs (firstSamples[i]));
            second.process (std::abs (secondSamples[i]));
        }
    }

    float getState() const { return state; }

private:
    static constexpr int segments = 4;

    // Below this, segments would cost more to join than they save.
    static constexpr int minSegmentLength = 2;

    // In double precision, so that a segment's decay is rounded once, not once per squaring.
    static float power (float base, int exponent)
    {
        double result = 1.0, square = base;
        for (; exponent > 0; exponent >>= 1, square *= square)
            if ((exponent & 1) != 0)
                result *= square;
        return static_cast<float> (result);
    }

    float sampleRate = 44100.0f;
    float state = 0.0f;
    float releaseCoeff = 0.0f;
    float decay = 0.0f;
    float timeConstant = 0.1f; // seconds
};
