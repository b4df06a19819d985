#include "Opto.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
 #include <xmmintrin.h>
 #define DROVAK_X86 1
#elif defined(__aarch64__)
 #define DROVAK_ARM64 1
#endif

namespace Drovak
{
namespace Compressor
{

// The library's constants are single-precision values; the double build widens them rather
// than using more exact literals, so both builds share one set of numbers.
template <typename T> constexpr T msToSeconds = static_cast<T> (0.001f);
template <typename T> constexpr T logResidual99 = static_cast<T> (-4.605f);           // ln 0.01: 99 % of a step
template <typename T> constexpr T logResidualTimeConstant = static_cast<T> (-1.0023935f); // ln 0.367: 63.3 % of a step
template <typename T> constexpr T twoPi = static_cast<T> (6.2831855f);
template <typename T> constexpr T halfLn2 = static_cast<T> (0.34657359f);

constexpr float defaultSampleRate = 44100.0f;

// Coefficient of a one-pole that covers (1 - e^logResidual) of a step in timeMs.
template <typename T>
T onePoleCoefficient (T timeMs, T logResidual, T sampleRate)
{
    if (timeMs == static_cast<T> (0))
        return static_cast<T> (1);

    const T coefficient = static_cast<T> (1) - std::exp (logResidual / (timeMs * msToSeconds<T> * sampleRate));

    // At megahertz rates (an oversampled 352.8 kHz) the single-precision exponential of a 15 s
    // stage rounds to 1 and the stage would never move again: such a coefficient is taken in
    // double precision instead.
    if (coefficient > static_cast<T> (0))
        return coefficient;

    return static_cast<T> (1.0 - std::exp (static_cast<double> (logResidual)
                                           / (static_cast<double> (timeMs) * static_cast<double> (msToSeconds<T>) * static_cast<double> (sampleRate))));
}

// Denormal results flush to zero and denormal inputs read as zero, for the calling thread.
// The mode is left set: the caller owns the thread for the whole of its processing.
inline void enableFlushToZero() noexcept
{
#if DROVAK_X86
    constexpr unsigned int ftzDaz = 0x8040u;
    const auto csr = _mm_getcsr();
    if ((csr & ftzDaz) != ftzDaz)
        _mm_setcsr (csr | ftzDaz);
#elif DROVAK_ARM64
    constexpr std::uint64_t fz = std::uint64_t { 1 } << 24;
    std::uint64_t fpcr;
    asm volatile ("mrs %0, fpcr" : "=r"(fpcr));
    if ((fpcr & fz) == 0)
        asm volatile ("msr fpcr, %0" : : "r"(fpcr | fz));
#endif
}

// True for every number but NaN and the infinities; a plain comparison, cheap on the audio path.
template <typename T>
bool isFinite (T x)
{
    return x - x == static_cast<T> (0);
}

//==============================================================================
// Glides a control value toward its target and lands on it exactly once rounding stalls.
template <typename T>
class Smoother
{
public:
    Smoother (T timeMsToUse, T logResidualToUse, T initialValue)
        : timeMs (timeMsToUse), current (initialValue), logResidual (logResidualToUse)
    {
        coefficient = onePoleCoefficient (timeMs, logResidual, sampleRate);
        previous = differentFromCurrent();
    }

    virtual void prepare (T newSampleRate)
    {
        sampleRate = newSampleRate;
        coefficient = onePoleCoefficient (timeMs, logResidual, sampleRate);
        previous = differentFromCurrent();
    }

    T process (T target)
    {
        const T next = current + (target - current) * coefficient;

        // next == previous means no progress (or a flutter between two neighbours):
        // land on the target. A NaN compares unequal and keeps gliding.
        if (next != previous)
        {
            previous = current;
            current = next;
        }
        else
        {
            previous = target;
            current = target;
        }

        return current;
    }

    // True when process (target) would return target and change nothing: the smoother has
    // landed on a finite target.
    bool restsAt (T target) const { return isFinite (target) && current == target && previous == target; }

    T sampleRate = static_cast<T> (defaultSampleRate);
    T timeMs;
    T coefficient;
    T current;
    T previous;
    T logResidual;

private:
    // Keeps the first step after (re)preparation from being taken for a stall.
    T differentFromCurrent() const { return current == static_cast<T> (0) ? static_cast<T> (1) : -current; }
};

//==============================================================================
// One-pole follower with separate rise and fall times, in double precision in both builds: the
// 15 s stage moves by steps far below a float's resolution, and 1 - exp (...) loses a few
// percent of its coefficient in single precision at high rates.
struct EnvelopeFollower
{
    EnvelopeFollower (double attackMsToUse, double releaseMsToUse)
        : attackMs (attackMsToUse), releaseMs (releaseMsToUse)
    {
        // Until the first prepare the coefficients follow the 99 % definition, as the
        // smoothers do; prepare switches to the follower's own time-constant definition.
        attackCoeff = onePoleCoefficient (attackMs, logResidual99<double>, sampleRate);
        releaseCoeff = onePoleCoefficient (releaseMs, logResidual99<double>, sampleRate);
    }

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        attackCoeff = onePoleCoefficient (attackMs, logResidual, sampleRate);
        releaseCoeff = onePoleCoefficient (releaseMs, logResidual, sampleRate);
    }

    double process (double target)
    {
        // Selects, not branches: a target hovering around the state would mispredict a branch
        // on nearly every frame. The state's own dependency chain is kept to sub, mul, add.
        const double current = state;
        const double coefficient = target > current ? attackCoeff : releaseCoeff;
        const double moved = current + (target - current) * coefficient;

        // A target equal to the state leaves it as it is anyway. A NaN target holds it; so does
        // an infinite one, which would otherwise leave the state at infinity for good.
        state = isFinite (target) ? moved : current;
        return state;
    }

    double sampleRate = defaultSampleRate;
    double attackMs;
    double releaseMs;
    double attackCoeff;
    double releaseCoeff;
    double state = 0.0;
    double logResidual = logResidualTimeConstant<double>;
};

//==============================================================================
// Second-order low- or high-pass (RBJ cookbook, bandwidth form), Direct Form I, two channels,
// designed and run in double precision in both builds. The 30 Hz high-pass has its poles
// close to z = 1 (ever closer as the rate rises): in single precision its recursion amplifies
// its own rounding by 67 dB at 48 kHz and 95 dB at 384 kHz, and its coefficients misplace
// the poles at megahertz rates.
struct Biquad
{
    enum Type : std::int32_t
    {
        lowPassType = 3,
        highPassType = 4
    };

    struct Section
    {
        double a0, a1, a2, b0, b1, b2; // a1..b2 already divided by a0
        double x1, x2, y1, y2;
    };

    static constexpr float maxCornerShare = 0.45f; // of the sample rate

    Biquad (Type typeToUse, double frequencyToUse, double qToUse)
        : frequency (frequencyToUse), q (qToUse), type (typeToUse)
    {
        design();
    }

    void prepare (float newSampleRate)
    {
        sampleRate = newSampleRate;

        for (int channel = 0; channel < 2; ++channel)
            clearState (channel);

        design();
    }

    // The cookbook design; the constants are the library's single-precision ones, widened.
    void design()
    {
        // A corner at or above Nyquist (15 kHz at rates below 30 kHz) gives an unstable
        // section: the corner is held at 0.45 of the rate instead.
        const double rate = sampleRate;
        const double nyquistLimit = static_cast<double> (maxCornerShare * sampleRate);
        const double corner = frequency < nyquistLimit ? frequency : nyquistLimit;
        const double w0 = corner * twoPi<double> / rate;
        const double c = std::cos (w0);
        const double s = std::sin (w0);

        // q is read as the reciprocal of a bandwidth in octaves; no w0 / sin w0 correction.
        const double qe = 1.0 / (2.0 * std::sinh (halfLn2<double> / q));
        const double alpha = s / (2.0 * qe);

        const double b0 = type == lowPassType ? (1.0 - c) / 2.0 : (1.0 + c) / 2.0;
        const double b1 = type == lowPassType ? 1.0 - c : -(1.0 + c);
        const double a0 = 1.0 + alpha;
        const double a1 = -2.0 * c;
        const double a2 = 1.0 - alpha;

        for (auto& sec : sections)
        {
            sec.a0 = a0;
            sec.a1 = a1 / a0;
            sec.a2 = a2 / a0;
            sec.b0 = b0 / a0;
            sec.b1 = b1 / a0;
            sec.b2 = b0 / a0;
        }
    }

    double process (int channel, double x)
    {
        auto& s = sections[channel];
        const double y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
        s.y2 = s.y1;
        s.y1 = y;
        s.x2 = s.x1;
        s.x1 = x;
        return y;
    }

    void clearState (int channel)
    {
        auto& s = sections[channel];
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
    }

    Section sections[2] {};
    float sampleRate = defaultSampleRate;
    double frequency;
    double q;
    std::int32_t type;
};

//==============================================================================
// The stereo-linked engine behind Opto. The facade writes its targets and reads gainReduction.
// Samples are of type T; the control path (settings, their smoothers, the gain computer and
// the opto stages) runs in double precision in both builds, so that the float build lies as
// close to the double build as its samples allow.
template <typename T>
class CompressorStereo
{
public:
    static constexpr double smoothingMs = 20.0;

    virtual void prepare (float newSampleRate)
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
        const T level = floorLevel > x ? floorDb : static_cast<T> (20) * std::log10 (x);

        const double thr = thresholdSmoother.process (threshold);
        const double r = ratioSmoother.process (ratio);
        const double gr = mixStages (targetFor (level, thr, 1.0 - 1.0 / r));
        gainReduction = static_cast<T> (-gr);

        const T gain = std::pow (static_cast<T> (10), static_cast<T> (gr / -20.0));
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

        if (isFinite (left + right))
            return;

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
    // blockChunk frames: input gain and detector; the logarithms; the serial gain computer and
    // envelopes; the powers of ten and the gains; the output filters, both channels in lanes.
    // The results are process()'s to the last bit. The logarithm and the power stay the C
    // library's: a vectorised pair that differs in the last bit now and then would be heard
    // far above that, since the output high-pass (poles close to z = 1) amplifies the
    // difference its own rounding makes on two paths once they differ at all.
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

        log10Of (exponent, level, numFrames);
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

        exp10Of (level, exponent, numFrames);
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] *= level[i];
            right[i] *= level[i];
            left[i] *= makeUp[i];
            right[i] *= makeUp[i];
        }

        filterOutput (left, right, numFrames);
    }

    static void log10Of (T* out, const T* in, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = std::log10 (in[i]);
    }

    static void exp10Of (T* out, const T* in, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = std::pow (static_cast<T> (10), in[i]);
    }

    void filterOutput (T* left, T* right, int numFrames)
    {
        for (int i = 0; i < numFrames; ++i)
            filterFrame (left[i], right[i]);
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

//==============================================================================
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

    T monoRight[CompressorStereo<T>::blockChunk];
    constexpr int chunk = CompressorStereo<T>::blockChunk;
    for (int start = 0; start < numFrames; start += chunk)
    {
        const auto n = numFrames - start < chunk ? numFrames - start : chunk;
        T* l = left + start;
        T* r = monoRight;
        if (right != nullptr)
            r = right + start;
        else
            for (int i = 0; i < n; ++i)
                monoRight[i] = l[i];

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
