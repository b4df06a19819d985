#pragma once

#include <memory>

// Drovak: a small, framework-free compressor library. Class templates on the sample type,
// instantiated for float and double in Opto.cpp; the building blocks (Smoother,
// EnvelopeFollower, Biquad) and the engine (CompressorStereo) each have a header of their own.
namespace Drovak
{
namespace Compressor
{

template <typename T>
class CompressorStereo;

// Stereo-linked opto compressor: a hard-knee gain computer in dB whose gain reduction is
// smoothed by a fast (60 ms) and a slow (15 s) release stage mixed 60 : 40, followed by
// fixed 30 Hz high-pass and 15 kHz low-pass output filters.
//
// Lifecycle: construct (configured for 44100 Hz), init(rate) before the first frame and on
// every rate change, then one process call per frame with setters in between. Nothing
// allocates after construction, so every call is fit for a real-time audio thread.
template <typename T>
class Opto
{
public:
    Opto();
    ~Opto();

    Opto (const Opto&) = delete;
    Opto& operator= (const Opto&) = delete;

    // Returns every state, smoothed value and setting to what construction gave (configured
    // for 44100 Hz, so init follows): what was processed before leaves no trace.
    void reset();

    // Prepares the smoothers, detector stages and filters for a new rate. Gain reduction in
    // progress and smoothed values carry over; only the filter states are cleared.
    // The rate is single precision in every build.
    void init (float sampleRate);

    // Processes one sample in place as a stereo frame of two identical channels.
    void processMono (T& sample, T sideChain);

    // Processes one frame in place. sideChain is read only while side-chain detection is on.
    void processStereo (T& left, T& right, T sideChain);

    // Processes numFrames frames in place with exactly the results of one processStereo call
    // per frame, in passes over the block that leave the per-frame overhead behind and run
    // the output filters' two channels in the lanes of one register. A null right processes
    // left as processMono does; a null sideChain reads as silence. Sets flush-to-zero for the
    // calling thread, once.
    void processBlock (T* left, T* right, const T* sideChain, int numFrames);

    // Detector listens to the sideChain argument (times the side-chain gain) instead of the programme.
    void setSideChain (bool on);

    // Ratio target 100:1 when on, 4:1 when off; the ratio glides there over about 20 ms.
    void setLimiter (bool on);

    // Input gain and side-chain gain target, in dB.
    void setGain (T gainDb);

    // Threshold target in dB relative to full scale.
    void setThreshold (T thresholdDb);

    // Make-up gain target, in dB.
    void setMakeUp (T gainDb);

    // Gain reduction applied to the latest frame in dB: 0 or below (-6 = turned down by 6 dB).
    T getGainReduction() const;

private:
    std::unique_ptr<CompressorStereo<T>> engine;
};

} // namespace Compressor
} // namespace Drovak
