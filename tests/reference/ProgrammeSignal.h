#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

// A few seconds of something like a mix, stereo: kick, snare, hats, a bass line and a pad,
// peaking near full scale, with the transients and the quiet stretches a compressor meets.
// Deterministic for a given seed.
inline juce::AudioBuffer<float> makeProgrammeSignal (double sampleRate, int numSamples, unsigned seed = 7)
{
    constexpr double pi = 3.14159265358979323846;
    juce::AudioBuffer<float> out (2, numSamples);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    float previousNoise = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        const double beat = std::fmod (t, 0.5);
        const double bar = std::fmod (t, 1.0);
        const double eighth = std::fmod (t, 0.125);

        const double kick = 0.8 * std::exp (-beat / 0.15) * std::sin (2.0 * pi * (50.0 * beat + 40.0 * (1.0 - std::exp (-beat / 0.03)) * 0.03));
        const float white = noise (rng);
        const double snare = bar >= 0.25 && bar < 0.75 ? 0.0 : 0.45 * std::exp (-std::fmod (t + 0.25, 0.5) / 0.08) * white;
        const double hat = 0.12 * std::exp (-eighth / 0.02) * (white - previousNoise);
        previousNoise = white;
        const double bassHz = std::fmod (t, 2.0) < 1.0 ? 82.4 : 73.4;
        const double bass = 0.25 * (std::sin (2.0 * pi * bassHz * t) + 0.3 * std::sin (4.0 * pi * bassHz * t));
        const double swell = 0.5 + 0.5 * std::sin (2.0 * pi * 0.3 * t);
        const double pad = 0.08 * swell * (std::sin (2.0 * pi * 261.6 * t) + std::sin (2.0 * pi * 329.6 * t) + std::sin (2.0 * pi * 392.0 * t));
        const double pan = 0.5 + 0.4 * std::sin (2.0 * pi * 0.2 * t);

        out.setSample (0, i, static_cast<float> (kick + snare + bass + (1.0 - pan) * (pad + hat)));
        out.setSample (1, i, static_cast<float> (kick + 0.9 * snare + bass + pan * (pad + hat)));
    }
    return out;
}
