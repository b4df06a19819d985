/*
 * Opto owns one CompressorStereo engine through a pointer and forwards every call to it. The
 * setters write the engine's targets, with dB turned into linear factors in double precision. init
 * prepares the engine, its smoothers and its filters for a rate. processBlock hands the engine
 * whole chunks of frames.
 */
#include "Opto.h"
#include "CompressorStereo.h"

#include <cmath>

namespace Drovak
{
namespace Compressor
{

// In double precision in both builds, as the control path that uses it.
static double decibelsToGain (double dB)
{
    return std::pow (10.0, dB / 20.0);
}

template <typename T>
Opto<T>::Opto() : engine (std::make_unique<CompressorStereo<T>>())
{
}

template <typename T>
Opto<T>::~Opto() = default;

// Overwrites the existing engine with a freshly constructed one, so the pointer and its object
// stay where they are.
template <typename T>
void Opto<T>::reset()
{
    *engine = CompressorStereo<T>();
}

template <typename T>
void Opto<T>::init (float sampleRate)
{
    const auto rate = static_cast<double> (sampleRate);
    engine->inputGainSmoother.prepare (rate);
    engine->prepare (sampleRate);
    engine->highPass.prepare (sampleRate);
    engine->lowPass.prepare (sampleRate);
    engine->sideChainGainSmoother.prepare (rate);
    engine->makeUpSmoother.prepare (rate);
}

template <typename T>
void Opto<T>::processMono (T& sample, T sideChain)
{
    // The engine writes both channels; the copy takes the right result and is dropped.
    T copy = sample;
    engine->process (sample, copy, sideChain);
}

template <typename T>
void Opto<T>::processStereo (T& left, T& right, T sideChain)
{
    engine->process (left, right, sideChain);
}

template <typename T>
void Opto<T>::processBlock (T* left, T* right, const T* sideChain, int numFrames)
{
    // Nothing in the block touches the floating-point mode: one switch covers it.
    enableFlushToZero();

    // Stands in for the right channel when right is null, refilled from left before each chunk.
    T monoRight[CompressorStereo<T>::blockChunk];
    constexpr int chunk = CompressorStereo<T>::blockChunk;
    for (int start = 0; start < numFrames; start += chunk)
    {
        // The last chunk may be short: were blockChunk 32, 100 frames would run as 32, 32, 32 and
        // 4.
        const auto n = numFrames - start < chunk ? numFrames - start : chunk;
        T* l = left + start;
        T* r = monoRight;
        if (right != nullptr)
            r = right + start;
        else
            for (int i = 0; i < n; ++i)
                monoRight[i] = l[i];

        // A null sideChain stays null for every chunk; otherwise it advances with the frames.
        engine->processChunk (l, r, sideChain != nullptr ? sideChain + start : nullptr, n);
    }
}

template <typename T>
void Opto<T>::setSideChain (bool on)
{
    engine->sideChainOn = on;
}

template <typename T>
void Opto<T>::setLimiter (bool on)
{
    engine->ratio = on ? 100.0 : 4.0;
}

template <typename T>
void Opto<T>::setGain (T gainDb)
{
    const double gain = decibelsToGain (static_cast<double> (gainDb));
    // One factor feeds both the programme and the side-chain input: 6 dB gives about 1.995 for
    // each.
    engine->inputGain = gain;
    engine->sideChainGain = gain;
}

template <typename T>
void Opto<T>::setThreshold (T thresholdDb)
{
    engine->threshold = static_cast<double> (thresholdDb);
}

template <typename T>
void Opto<T>::setMakeUp (T gainDb)
{
    engine->makeUpGain = decibelsToGain (static_cast<double> (gainDb));
}

template <typename T>
T Opto<T>::getGainReduction() const
{
    return engine->gainReduction;
}

template class Opto<float>;
template class Opto<double>;

} // namespace Compressor
} // namespace Drovak
