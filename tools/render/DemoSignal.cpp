/*
 * Synthesises eight seconds of stereo drums and bass at 100 beats per minute, sample by sample.
 * Each sample's time gives its place in the beat and half-beat, which drive a kick on every beat,
 * a snare on odd beats, a hi-hat on every half-beat, and a bass note that changes every four
 * beats. The noise generator has a fixed seed, so equal sample rates give equal buffers.
 */
#include "DemoSignal.h"

#include <cmath>
#include <random>

namespace
{
constexpr double demoSeconds = 8.0;
constexpr double beatsPerMinute = 100.0;
constexpr double twoPi = 6.283185307179586;

// A kick: a sine falling from 120 Hz to 50 Hz with a fast decay.
float kick (double t)
{
    if (t < 0.0 || t > 0.5)
        return 0.0f;
    // The phase is the integral of the falling frequency 50 + 70 e^(-30 t).
    const double phase = twoPi * (50.0 * t + 70.0 / 30.0 * (1.0 - std::exp (-t * 30.0)));
    return static_cast<float> (std::sin (phase) * std::exp (-t * 7.0));
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    const auto length = static_cast<int> (demoSeconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, length);
    std::mt19937 rng (2024);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    // 0.6 s per beat at 100 beats per minute.
    const double beat = 60.0 / beatsPerMinute;
    const double bassNotes[] = { 55.0, 55.0, 65.41, 49.0 };
    float snareTone = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, beat);
        const auto beatIndex = static_cast<int> (t / beat);
        const double inHalfBeat = std::fmod (t, beat * 0.5);

        // The second half is played louder, so the compressor has more to do.
        const float section = t < demoSeconds * 0.5 ? 0.28f : 0.55f;

        const float k = kick (inBeat) * 0.9f;
        // On even beats the time is set past the 0.25 s window, so the snare is silent.
        const double snareTime = beatIndex % 2 == 1 ? inBeat : 10.0;
        const float snareEnvelope = snareTime < 0.25 ? static_cast<float> (std::exp (-snareTime * 18.0)) : 0.0f;
        // A one-pole low-pass of white noise gives the snare a darker body.
        snareTone = 0.7f * snareTone + 0.3f * noise (rng);
        const float snare = snareEnvelope * (0.5f * snareTone + 0.25f * noise (rng));
        const float hat = static_cast<float> (std::exp (-inHalfBeat * 60.0)) * 0.12f * noise (rng);

        // Beats 0 to 3 play 55 Hz, 8 to 11 play 65.41 Hz; the four notes repeat every sixteen
        // beats.
        const double bassFrequency = bassNotes[(beatIndex / 4) % 4];
        const float bass = 0.3f * static_cast<float> (std::tanh (2.0 * std::sin (twoPi * bassFrequency * t)))
                           * static_cast<float> (0.6 + 0.4 * std::exp (-inBeat * 4.0));

        const float centre = section * (k + bass);
        // Kick and bass are equal in both channels; the snare leans left and the hat right.
        buffer.setSample (0, i, centre + section * (snare * 0.9f + hat * 0.6f));
        buffer.setSample (1, i, centre + section * (snare * 0.7f + hat * 1.0f));
    }

    return buffer;
}
