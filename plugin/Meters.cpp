#include "Meters.h"

#include <algorithm>
#include <cmath>

namespace
{
// In double precision, in four running sums so that the additions need not wait for each other.
double sumOfSquares (const float* samples, int numSamples)
{
    double sums[4] = {};
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] += static_cast<double> (samples[i + k]) * static_cast<double> (samples[i + k]);
    for (; i < numSamples; ++i)
        sums[0] += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// Steps both followers over the samples and publishes where they end: readers poll far slower
// than one block.
void followPeaks (PeakFollower& leftFollower, PeakFollower& rightFollower, const float* left, const float* right,
                  int numSamples, MeterLevel& leftLevel, MeterLevel& rightLevel)
{
    if (numSamples <= 0)
        return;

    const auto* rightOrLeft = right != nullptr ? right : left;
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        peakLeft = leftFollower.process (std::abs (left[i]));
        peakRight = rightFollower.process (std::abs (rightOrLeft[i]));
    }
    leftLevel.peak.store (peakLeft, std::memory_order_relaxed);
    rightLevel.peak.store (peakRight, std::memory_order_relaxed);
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
    publishRms (numSamples, stereo, squaresInLeft, squaresInRight, rmsInLeft, rmsInRight, levelInLeft, levelInRight);
    publishRms (numSamples, stereo, squaresOutLeft, squaresOutRight, rmsOutLeft, rmsOutRight, levelOutLeft, levelOutRight);
    needle.store (gainReductionToNeedle (gainReductionDb), std::memory_order_relaxed);
    squaresInLeft = squaresInRight = squaresOutLeft = squaresOutRight = 0.0;
}

// The block's RMS is taken in single precision from the double sum of squares, then squared
// again for the window, as JUCE's getRMSLevel and the window always did.
void Meters::publishRms (int numSamples, bool stereo, double squaresLeft, double squaresRight,
                         RMSLevelDetector& left, RMSLevelDetector& right, MeterLevel& leftLevel, MeterLevel& rightLevel)
{
    const auto rmsOf = [numSamples] (double squares)
    {
        return numSamples > 0 ? static_cast<float> (std::sqrt (squares / numSamples)) : 0.0f;
    };

    const auto rmsLeft = rmsOf (squaresLeft);
    left.push (rmsLeft * rmsLeft);
    leftLevel.rms.store (left.getLevel(), std::memory_order_relaxed);

    // A mono layout leaves the right window empty.
    if (stereo)
    {
        const auto rmsRight = rmsOf (squaresRight);
        right.push (rmsRight * rmsRight);
    }
    rightLevel.rms.store (right.getLevel(), std::memory_order_relaxed);
}

float Meters::gainReductionToNeedle (float gainReductionDb)
{
    // A fifth-order fit of the meter's ballistics-free scale: linear gain to needle travel.
    // The powers by multiplication: three calls of pow per block were a cost of their own
    // in small blocks.
    const double g = std::pow (10.0, static_cast<double> (gainReductionDb) / 20.0);
    const double g2 = g * g;
    const double g3 = g2 * g;
    const double g4 = g2 * g2;
    const double p = 0.000265126 + 0.3941142 * g + 1.47376 * g2 - 2.784559 * g3 + 3.744436 * g4 - 1.828593 * (g4 * g);
    const auto v = static_cast<float> (p);
    return v < 0.0f ? 0.0f : std::min (v, 1.0f);
}
