#pragma once

#include "StereoLanes.h"

namespace Drovak
{

// A second-order section in transposed direct form II for two channels at once, one per lane,
// with coefficients already divided by a0: { b0, b1, b2, a1, a2 }. Per channel the arithmetic
// is the usual single-channel form's, in its order.
class StereoBiquad
{
public:
    void setCoefficients (const float* normalised)
    {
        for (int n = 0; n < 5; ++n)
            c[n] = normalised[n];
    }

    void reset()
    {
        s0 = StereoLanes::all (0.0f);
        s1 = StereoLanes::all (0.0f);
    }

    // In place; right may be null for a single channel.
    void process (float* left, float* right, int numSamples)
    {
        const auto b0 = StereoLanes::all (c[0]), b1 = StereoLanes::all (c[1]), b2 = StereoLanes::all (c[2]);
        const auto a1 = StereoLanes::all (c[3]), a2 = StereoLanes::all (c[4]);
        auto z0 = s0, z1 = s1;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = StereoLanes::load (left + i, right != nullptr ? right + i : left + i);
            const auto y = b0 * x + z0;
            z0 = b1 * x - a1 * y + z1;
            z1 = b2 * x - a2 * y;
            if (right != nullptr)
                y.store (left + i, right + i);
            else
                left[i] = y.left();
        }
        s0 = z0;
        s1 = z1;
    }

private:
    float c[5] {};
    StereoLanes s0 = StereoLanes::all (0.0f), s1 = StereoLanes::all (0.0f);
};

} // namespace Drovak
