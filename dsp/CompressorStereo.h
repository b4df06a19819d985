#pragma once

#include "Biquad.h"
#include "EnvelopeFollower.h"
#include "Numerics.h"
#include "Smoother.h"
#include "VectorMath.h"

#if DROVAK_AVX2_KERNELS
 #include "CpuFeatures.h"
 #include "OutputFiltersAvx2.h"
#endif

#include <cmath>
#include <initializer_list>
#include <type_traits>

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

    // A gain reduction in dB to the power of ten of the gain: a multiply, where a division by
    // -20 would hold up the gain computer's loop.
    static constexpr double reductionToExponent = -1.0 / 20.0;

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

        const auto exponent = static_cast<T> (gr * reductionToExponent);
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
        EnvelopeLanes stages (fastStage, slowStage);
        const double gr = mixOf (stages.process (target));
        stages.store (fastStage, slowStage);
        return gr;
    }

    // The fast stage's share and the slow stage's, from the stages in their lanes.
    double mixOf (DoubleLanes stages) const
    {
        const double mix = static_cast<double> (stageMix);
        return stages.left() * (1.0 - mix) + stages.right() * mix;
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
    static constexpr int minFramesForFourLanes = 32;

    void processChunk (T* left, T* right, const T* sideChain, int numFrames)
    {
        // level is cleared only because compilers cannot see that the out-of-line log10 reads no
        // more of it than the loop below wrote.
        T level[blockChunk] {}, exponent[blockChunk], makeUp[blockChunk];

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

        // The stages step in the lanes of one register, without branches, while their direction
        // keeps turning (a detector following the audio itself), and one by one with branches
        // the processor predicts while it holds (a filtered key, a steady release). Both give
        // the same bits; each is the faster where it is used.
        int turns = 0;
        int lastDirection = stageDirection;
        const auto countTurn = [&turns, &lastDirection] (int direction)
        {
            turns += direction != lastDirection ? 1 : 0;
            lastDirection = direction;
        };

        double gr = 0.0;
        if (stagesTurnOften)
        {
            EnvelopeLanes stages (fastStage, slowStage);
            gr = computeGains (level, exponent, makeUp, numFrames, [&] (double target)
            {
                const auto charged = stages.process (target);
                countTurn (stages.risen);
                return charged;
            });
            stages.store (fastStage, slowStage);
        }
        else
        {
            gr = computeGains (level, exponent, makeUp, numFrames, [&] (double target)
            {
                countTurn ((target > fastStage.state ? 1 : 0) | (target > slowStage.state ? 2 : 0));
                const double fast = fastStage.process (target);
                return DoubleLanes::of (fast, slowStage.process (target));
            });
        }
        stageDirection = lastDirection;

        // Judged over at least a chunk's length, however short the calls: one turn in a call of
        // a few frames says nothing of how often the direction turns.
        turnsCounted += turns;
        framesCounted += numFrames;
        if (framesCounted >= blockChunk)
        {
            stagesTurnOften = turnsCounted * turnsPerFrameDivisor > framesCounted;
            turnsCounted = framesCounted = 0;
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

    // The gain computer over a chunk: each frame's threshold, ratio and make-up (smoothed), the
    // static curve, the stages charged by stepStages (which returns them in their lanes) and
    // the power of ten of the frame's gain. Returns the last gain reduction in dB.
    template <typename StepStages>
    double computeGains (const T* level, T* exponent, T* makeUp, int numFrames, StepStages&& stepStages)
    {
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

            gr = mixOf (stepStages (targetFor (level[i], thr, slope)));
            exponent[i] = static_cast<T> (gr * reductionToExponent);
            makeUp[i] = static_cast<T> (makeUpRests ? makeUpGain : makeUpSmoother.process (makeUpGain));
        }
        return gr;
    }

    // filterFrame over a run of frames. Where nothing can come out non-finite (see
    // filtersStayFinite) the frames skip the test, and with AVX2 all four sections step in
    // the lanes of one register; otherwise both channels of a filter share a register and
    // every frame is tested. Each way gives the same bits. The four-lane form starts and ends
    // with a few frames of one filter alone: in short runs that costs more than it saves.
    void filterOutput (T* left, T* right, int numFrames)
    {
        if (! filtersStayFinite (left, right, numFrames))
        {
            filterOutputInTwoLanes<true> (left, right, numFrames);
            return;
        }

#if DROVAK_AVX2_KERNELS
        if constexpr (std::is_same<T, float>::value)
        {
            if (Cpu::hasAvx2() && numFrames >= minFramesForFourLanes)
            {
                filterOutputInFourLanes (left, right, numFrames);
                return;
            }
        }
#endif

        filterOutputInTwoLanes<false> (left, right, numFrames);
    }

    template <bool testEachFrame>
    void filterOutputInTwoLanes (T* left, T* right, int numFrames)
    {
        BiquadLanes high (highPass), low (lowPass);
        for (int i = 0; i < numFrames; ++i)
        {
            const auto y = low.process (high.process (DoubleLanes::of (static_cast<double> (left[i]), static_cast<double> (right[i]))));
            left[i] = static_cast<T> (y.left());
            right[i] = static_cast<T> (y.right());

            if constexpr (testEachFrame)
            {
                if (! isFinite (left[i] + right[i]))
                {
                    high.store (highPass);
                    low.store (lowPass);
                    clearNonFiniteChannels (left[i], right[i]);
                    high.load (highPass);
                    low.load (lowPass);
                }
            }
        }
        high.store (highPass);
        low.store (lowPass);
    }

#if DROVAK_AVX2_KERNELS
    void filterOutputInFourLanes (float* left, float* right, int numFrames)
    {
        OutputFiltersAvx2::Sections lanes;
        Biquad::Section* sections[] = { &highPass.sections[0], &highPass.sections[1], &lowPass.sections[0], &lowPass.sections[1] };
        for (int k = 0; k < 4; ++k)
        {
            const auto& s = *sections[k];
            lanes.b0[k] = s.b0;
            lanes.b1[k] = s.b1;
            lanes.b2[k] = s.b2;
            lanes.a1[k] = s.a1;
            lanes.a2[k] = s.a2;
            lanes.x1[k] = s.x1;
            lanes.x2[k] = s.x2;
            lanes.y1[k] = s.y1;
            lanes.y2[k] = s.y2;
        }

        OutputFiltersAvx2::process (lanes, left, right, numFrames);

        for (int k = 0; k < 4; ++k)
        {
            auto& s = *sections[k];
            s.x1 = lanes.x1[k];
            s.x2 = lanes.x2[k];
            s.y1 = lanes.y1[k];
            s.y2 = lanes.y2[k];
        }
    }
#endif

    // Whether the filters can only give finite floats over these frames: every input and
    // every state below 1e30. The sections' gains are about 1 to 3 and their worst transient
    // from such states stays below 1e36, even at megahertz rates, far from the largest float
    // (3.4e38). A NaN or infinity fails the test, as does a huge sample.
    bool filtersStayFinite (const T* left, const T* right, int numFrames) const
    {
        constexpr double bound = 1.0e30;
        const auto sampleBound = static_cast<T> (bound);
        int outside = 0;
        for (int i = 0; i < numFrames; ++i)
            outside += (std::abs (left[i]) < sampleBound ? 0 : 1) + (std::abs (right[i]) < sampleBound ? 0 : 1);

        for (const auto* filter : { &highPass, &lowPass })
            for (const auto& s : filter->sections)
                for (const double state : { s.x1, s.x2, s.y1, s.y2 })
                    outside += std::abs (state) < bound ? 0 : 1;

        return outside == 0;
    }

    // The slope 1 - 1/ratio for the ratio it was computed for: one division per ratio, not
    // per frame.
    double slope = 0.0;
    double slopeRatio = 0.0;

    // How the stages stepped lately: which of them the last target rose above (bit 0 the fast,
    // bit 1 the slow), and whether that changed more than once in turnsPerFrameDivisor frames
    // over the last chunk's worth of frames.
    static constexpr int turnsPerFrameDivisor = 16;
    int stageDirection = 0;
    bool stagesTurnOften = true;
    int turnsCounted = 0;
    int framesCounted = 0;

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
