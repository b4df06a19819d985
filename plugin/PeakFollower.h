#pragma once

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

private:
    float sampleRate = 44100.0f;
    float state = 0.0f;
    float releaseCoeff = 0.0f;
    float decay = 0.0f;
    float timeConstant = 0.1f; // seconds
};
