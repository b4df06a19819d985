#pragma once

#include "PeakFollower.h"
#include "RMSLevelDetector.h"

#include <atomic>

// A metered channel, linear amplitude (1.0 is full scale). Written by the audio thread,
// polled by the editor. Each value stands alone, so it is written without ordering (relaxed):
// a sequentially consistent store is a full barrier, and a block makes nine of them.
struct MeterLevel
{
    std::atomic<float> peak { 0.0f };
    std::atomic<float> rms { 0.0f };
};

// The levels and the gain-reduction needle the editor shows: peak followers, RMS windows and
// the needle's scale. The signal chain feeds it at its metering points during a block; the
// block's end publishes the RMS levels and the needle. Audio thread only, after prepare.
class Meters
{
public:
    Meters (MeterLevel& inLeft, MeterLevel& inRight, MeterLevel& outLeft, MeterLevel& outRight, std::atomic<float>& needle);

    // Allocates (the RMS windows): preparation only. The peak followers restart at 0.
    void prepare (double sampleRate, int samplesPerBlock);

    // Input peaks, one step per sample the compressor processes (upsampled ones included), with
    // the base rate's coefficients. right is null for one channel, which then feeds both sides.
    void followInputPeaks (const float* left, const float* right, int numSamples);

    // Input RMS, after the input gain. A block may arrive in several pieces.
    void addInputSquares (const float* left, const float* right, int numSamples);

    // Output peaks and RMS, after the output gain.
    void followOutput (const float* left, const float* right, int numSamples);

    // Pushes the host block's mean squares into the RMS windows (one entry per block, however
    // many pieces it ran in), publishes the RMS levels and the needle, and starts the next block.
    void endBlock (int numSamples, bool stereo, float gainReductionDb);

    // Needle position for a gain reduction in dB (0 or below): about 1 at rest, towards 0 as
    // the reduction grows.
    static float gainReductionToNeedle (float gainReductionDb);

    const RMSLevelDetector& getInputRmsDetector (int channel) const { return channel == 0 ? rmsInLeft : rmsInRight; }

private:
    static void publishRms (double inverseNumSamples, bool stereo, double squaresLeft, double squaresRight,
                            RMSLevelDetector& left, RMSLevelDetector& right, MeterLevel& leftLevel, MeterLevel& rightLevel);

    MeterLevel &levelInLeft, &levelInRight, &levelOutLeft, &levelOutRight;
    std::atomic<float>& needle;

    PeakFollower peakInLeft { 44100.0f }, peakInRight { 44100.0f }, peakOutLeft { 44100.0f }, peakOutRight { 44100.0f };
    RMSLevelDetector rmsInLeft, rmsInRight, rmsOutLeft, rmsOutRight;

    // Sums of squared samples over the pieces of the current host block.
    double squaresInLeft = 0.0, squaresInRight = 0.0, squaresOutLeft = 0.0, squaresOutRight = 0.0;
};
