#pragma once

#include "Biquad.h"
#include "EnvelopeFollower.h"
#include "Numerics.h"
#include "Smoother.h"
#include "VectorMath.h"

#include <cmath>

namespace Drovak
{
namespace Compressor
{

// The stereo-linked engine behind Opto. The facade writes its targets and reads gainReduction.
// Samples are of type T; the control path (settings, their smoothers, the gain computer and
// the opto stages) runs in double precision in both builds, so that the float build lies as
// close to the double build as its samples allow.
template <typename T>
class CompressorStereo
{
public:
    static constexpr double smoothingMs = 20.0;

    void prepare (float newSampleRate)
    {
        fastStage.prepare (newSampleRate);
        slowStage.prepare (newSampleRate);
        ratioSmoother.prepare (newSampleRate);
        thresholdSmoother.prepare (newSampleRate);
    }

    void process (T& left, T& right, T sideChain)
    {
        T key = static_cast<T> (0);

        if (sideChainOn)
            key = sideChain * static_cast<T> (sideChainGainSmoother.process (sideChainGain));

        const auto g = static_cast<T> (inputGainSmoother.process (inputGain));
        left *= g;
        right *= g;

        // One detector for both channels: the mean of the two magnitudes links them.
        const T x = sideChainOn ? std::abs (key) : (std::abs (left) + std::abs (right)) * static_cast<T> (0.5);

        // NaN fails the comparison and takes the logarithm branch.
        T logOfX;
        VectorMath::log10 (&logOfX, &x, 1);
        const T level = floorLevel > x ? floorDb : static_cast<T> (20) * logOfX;

        const double thr = thresholdSmoother.process (threshold);
        const double r = ratioSmoother.process (ratio);
        const double gr = mixStages (targetFor (level, thr, 1.0 - 1.0 / r));
        gainReduction = static_cast<T> (-gr);

        const auto exponent = static_cast<T> (gr / -20.0);
        T gain;
        VectorMath::exp10 (&gain, &exponent, 1);
        left *= gain;
        right *= gain;

        const auto mu = static_cast<T> (makeUpSmoother.process (makeUpGain));
        left *= mu;
        right *= mu;

        // Denormals must never enter the filters' recursion. Nothing between the four updates
        // touches the floating-point mode, so one switch covers them all.
        enableFlushToZero();
        filterFrame (left, right);
    }

    // The static curve: the gain-reduction target in dB for a detector level, a hard knee. A
    // NaN passes through, and the opto stages then hold.
    static double targetFor (T level, double threshold, double slope)
    {
        const double over = slope * (static_cast<double> (level) - threshold);
        return 0.0 > over ? 0.0 : over;
    }

    // The two opto stages charged with target and mixed: the gain reduction in dB.
    double mixStages (double target)
    {
        const double fast = fastStage.process (target);
        const double slow = slowStage.process (target);
        const double mix = static_cast<double> (stageMix);
        return fast * (1.0 - mix) + slow * mix;
    }

    // Both output filters on one frame, in place. A NaN or infinity would stay in the filters'
    // recursion for ever: it leaves once, then that channel's filters restart from silence.
    // One test of the sum covers both channels on the common path.
    void filterFrame (T& left, T& right)
    {
        left = static_cast<T> (lowPass.process (0, highPass.process (0, static_cast<double> (left))));
        right = static_cast<T> (lowPass.process (1, highPass.process (1, static_cast<double> (right))));

        if (! isFinite (left + right))
            clearNonFiniteChannels (left, right);
    }

    void clearNonFiniteChannels (T left, T right)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            if (! isFinite (channel == 0 ? left : right))
            {
                highPass.clearState (channel);
                lowPass.clearState (channel);
            }
        }
    }

    // The block form of process(): the same steps for every frame, in passes over up to
    // blockChunk frames: input gain and detector; the logarithms (vectorised); the serial gain
    // computer and envelopes; the powers of ten (vectorised) and the gains; the output
    // filters. The results are process()'s to the last bit.
    static constexpr int blockChunk = 64;

    void processChunk (T* left, T* right, const T* sideChain, int numFrames)
    {
        T level[blockChunk], exponent[blockChunk], makeUp[blockChunk];

        // A smoother that rests on its target gives that target for the whole chunk.
        const bool inputGainRests = inputGainSmoother.restsAt (inputGain);
        const bool keyGainRests = sideChainGainSmoother.restsAt (sideChainGain);
        for (int i = 0; i < numFrames; ++i)
        {
            T key = static_cast<T> (0);
            if (sideChainOn)
                key = (sideChain != nullptr ? sideChain[i] : static_cast<T> (0))
                      * static_cast<T> (keyGainRests ? sideChainGain : sideChainGainSmoother.process (sideChainGain));

            const auto g = static_cast<T> (inputGainRests ? inputGain : inputGainSmoother.process (inputGain));
            left[i] *= g;
            right[i] *= g;
            level[i] = sideChainOn ? std::abs (key) : (std::abs (left[i]) + std::abs (right[i])) * static_cast<T> (0.5);
        }

        VectorMath::log10 (exponent, level, numFrames);
        for (int i = 0; i < numFrames; ++i)
            level[i] = floorLevel > level[i] ? floorDb : static_cast<T> (20) * exponent[i];

        double gr = 0.0;
        const bool thresholdRests = thresholdSmoother.restsAt (threshold);
        const bool ratioRests = ratioSmoother.restsAt (ratio);
        const bool makeUpRests = makeUpSmoother.restsAt (makeUpGain);
        for (int i = 0; i < numFrames; ++i)
        {
            const double thr = thresholdRests ? threshold : thresholdSmoother.process (threshold);
            const double r = ratioRests ? ratio : ratioSmoother.process (ratio);
            if (! (r == slopeRatio))
            {
                slope = 1.0 - 1.0 / r;
                slopeRatio = r;
            }

            gr = mixStages (targetFor (level[i], thr, slope));
            exponent[i] = static_cast<T> (gr / -20.0);
            makeUp[i] = static_cast<T> (makeUpRests ? makeUpGain : makeUpSmoother.process (makeUpGain));
        }
        if (numFrames > 0)
            gainReduction = static_cast<T> (-gr);

        VectorMath::exp10 (level, exponent, numFrames);
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] *= level[i];
            right[i] *= level[i];
            left[i] *= makeUp[i];
            right[i] *= makeUp[i];
        }

        filterOutput (left, right, numFrames);
    }

    // filterFrame over a run of frames, both channels in the lanes of one register.
    void filterOutput (T* left, T* right, int numFrames)
    {
        BiquadLanes high (highPass), low (lowPass);
        for (int i = 0; i < numFrames; ++i)
        {
            const auto y = low.process (high.process (DoubleLanes::of (static_cast<double> (left[i]), static_cast<double> (right[i]))));
            left[i] = static_cast<T> (y.left());
            right[i] = static_cast<T> (y.right());

            if (! isFinite (left[i] + right[i]))
            {
                high.store (highPass);
                low.store (lowPass);
                clearNonFiniteChannels (left[i], right[i]);
                high.load (highPass);
                low.load (lowPass);
            }
        }
        high.store (highPass);
        low.store (lowPass);
    }

    // The slope 1 - 1/ratio for the ratio it was computed for: one division per ratio, not
    // per frame.
    double slope = 0.0;
    double slopeRatio = 0.0;

    double ratio = 4.0;
    double threshold = 0.0;
    T gainReduction = static_cast<T> (0);
    double stageMix = static_cast<double> (0.4f);
    bool sideChainOn = false;
    T floorDb = static_cast<T> (-96);
    T floorLevel = std::pow (static_cast<T> (10), static_cast<T> (-96) / static_cast<T> (20));
    EnvelopeFollower fastStage { 10.0, 60.0 };
    EnvelopeFollower slowStage { 10.0, 15000.0 };
    Smoother<double> ratioSmoother { smoothingMs, logResidual99<double>, 1.0 };
    Smoother<double> thresholdSmoother { smoothingMs, logResidual99<double>, 0.0 };
    double inputGain = 1.0;
    Smoother<double> inputGainSmoother { smoothingMs, logResidual99<double>, 1.0 };
    double makeUpGain = 1.0;
    Smoother<double> makeUpSmoother { smoothingMs, logResidual99<double>, 1.0 };
    Biquad highPass { Biquad::highPassType, 30.0, static_cast<double> (0.5f) };
    Biquad lowPass { Biquad::lowPassType, 15000.0, static_cast<double> (0.5f) };
    double sideChainGain = 1.0;
    Smoother<double> sideChainGainSmoother { smoothingMs, logResidual99<double>, 1.0 };
};

} // namespace Compressor
} // namespace Drovak
