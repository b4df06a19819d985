#include "Meters.h"

#include <algorithm>
#include <cmath>

namespace
{
// In double precision, in eight running sums so that the additions need not wait for each
// other (the compiler keeps them in vector registers, two or four to a register).
double sumOfSquares (const float* samples, int numSamples)
{
    constexpr int lanes = 8;
    double sums[lanes] = {};
    int i = 0;
    for (; i + lanes <= numSamples; i += lanes)
        for (int k = 0; k < lanes; ++k)
            sums[k] += static_cast<double> (samples[i + k]) * static_cast<double> (samples[i + k]);
    for (; i < numSamples; ++i)
        sums[0] += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);
    return ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
}

// Steps both followers over the samples and publishes where they end: readers poll far slower
// than one block.
void followPeaks (PeakFollower& leftFollower, PeakFollower& rightFollower, const float* left, const float* right,
                  int numSamples, MeterLevel& leftLevel, MeterLevel& rightLevel)
{
    if (numSamples <= 0)
        return;

    PeakFollower::followBlocks (leftFollower, rightFollower, left, right != nullptr ? right : left, numSamples);
    leftLevel.peak.store (leftFollower.getState(), std::memory_order_relaxed);
    rightLevel.peak.store (rightFollower.getState(), std::memory_order_relaxed);
}
} // namespace

Meters::Meters (MeterLevel& inLeft, MeterLevel& inRight, MeterLevel& outLeft, MeterLevel& outRight, std::atomic<float>& needleToUse)
    : levelInLeft (inLeft), levelInRight (inRight), levelOutLeft (outLeft), levelOutRight (outRight), needle (needleToUse)
{
}

void Meters::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto* rms : { &rmsInLeft, &rmsInRight, &rmsOutLeft, &rmsOutRight })
        rms->initialize (static_cast<float> (sampleRate), static_cast<float> (samplesPerBlock), 0);

    for (auto* follower : { &peakInLeft, &peakInRight, &peakOutLeft, &peakOutRight })
        follower->prepare (static_cast<float> (sampleRate));

    squaresInLeft = squaresInRight = squaresOutLeft = squaresOutRight = 0.0;
}

void Meters::followInputPeaks (const float* left, const float* right, int numSamples)
{
    followPeaks (peakInLeft, peakInRight, left, right, numSamples, levelInLeft, levelInRight);
}

void Meters::addInputSquares (const float* left, const float* right, int numSamples)
{
    squaresInLeft += sumOfSquares (left, numSamples);
    if (right != nullptr)
        squaresInRight += sumOfSquares (right, numSamples);
}

void Meters::followOutput (const float* left, const float* right, int numSamples)
{
    followPeaks (peakOutLeft, peakOutRight, left, right, numSamples, levelOutLeft, levelOutRight);
    squaresOutLeft += sumOfSquares (left, numSamples);
    if (right != nullptr)
        squaresOutRight += sumOfSquares (right, numSamples);
}

void Meters::endBlock (int numSamples, bool stereo, float gainReductionDb)
{
    const auto inverseNumSamples = numSamples > 0 ? 1.0 / numSamples : 0.0;
    publishRms (inverseNumSamples, stereo, squaresInLeft, squaresInRight, rmsInLeft, rmsInRight, levelInLeft, levelInRight);
    publishRms (inverseNumSamples, stereo, squaresOutLeft, squaresOutRight, rmsOutLeft, rmsOutRight, levelOutLeft, levelOutRight);
    needle.store (gainReductionToNeedle (gainReductionDb), std::memory_order_relaxed);
    squaresInLeft = squaresInRight = squaresOutLeft = squaresOutRight = 0.0;
}

// The block's mean square enters the window in single precision, from the double sum of
// squares. One reciprocal serves the four channels: divisions and square roots, one waiting
// for the other, were much of the cost of a small block.
void Meters::publishRms (double inverseNumSamples, bool stereo, double squaresLeft, double squaresRight,
                         RMSLevelDetector& left, RMSLevelDetector& right, MeterLevel& leftLevel, MeterLevel& rightLevel)
{
    left.push (static_cast<float> (squaresLeft * inverseNumSamples));
    leftLevel.rms.store (left.getLevel(), std::memory_order_relaxed);

    // A mono layout leaves the right window empty.
    if (stereo)
        right.push (static_cast<float> (squaresRight * inverseNumSamples));
    rightLevel.rms.store (right.getLevel(), std::memory_order_relaxed);
}

float Meters::gainReductionToNeedle (float gainReductionDb)
{
    // A fifth-order fit of the meter's ballistics-free scale: linear gain to needle travel.
    // The powers by multiplication, and the gain by exp, which costs less than pow: calls of
    // pow per block were a cost of their own in small blocks.
    const double g = std::exp (static_cast<double> (gainReductionDb) * (std::log (10.0) / 20.0));
    const double g2 = g * g;
    const double g3 = g2 * g;
    const double g4 = g2 * g2;
    const double p = 0.000265126 + 0.3941142 * g + 1.47376 * g2 - 2.784559 * g3 + 3.744436 * g4 - 1.828593 * (g4 * g);
    const auto v = static_cast<float> (p);
    return v < 0.0f ? 0.0f : std::min (v, 1.0f);
}
