#include "Opto.h"
#include "StereoLanes.h"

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
// One-pole follower with separate rise and fall times.
template <typename T>
struct EnvelopeFollower
{
    EnvelopeFollower (T attackMsToUse, T releaseMsToUse)
        : attackMs (attackMsToUse), releaseMs (releaseMsToUse)
    {
        // Until the first prepare the coefficients follow the 99 % definition, as the
        // smoothers do; prepare switches to the follower's own time-constant definition.
        attackCoeff = onePoleCoefficient (attackMs, logResidual99<T>, sampleRate);
        releaseCoeff = onePoleCoefficient (releaseMs, logResidual99<T>, sampleRate);
    }

    void prepare (T newSampleRate)
    {
        sampleRate = newSampleRate;
        attackCoeff = onePoleCoefficient (attackMs, logResidual, sampleRate);
        releaseCoeff = onePoleCoefficient (releaseMs, logResidual, sampleRate);
    }

    T process (T target)
    {
        // Selects, not branches: a target hovering around the state would mispredict a branch
        // on nearly every frame. The state's own dependency chain is kept to sub, mul, add.
        const T current = state;
        const T coefficient = target > current ? attackCoeff : releaseCoeff;
        const T moved = current + (target - current) * coefficient;

        // A target equal to the state leaves it as it is anyway. A NaN target holds it; so does
        // an infinite one, which would otherwise leave the state at infinity for good.
        state = isFinite (target) ? moved : current;
        return state;
    }

    T sampleRate = static_cast<T> (defaultSampleRate);
    T attackMs;
    T releaseMs;
    T attackCoeff;
    T releaseCoeff;
    T state = static_cast<T> (0);
    T logResidual = logResidualTimeConstant<T>;
};

//==============================================================================
// Second-order low- or high-pass (RBJ cookbook, bandwidth form), Direct Form I, two channels.
template <typename T>
struct Biquad
{
    enum Type : std::int32_t
    {
        lowPassType = 3,
        highPassType = 4
    };

    struct Section
    {
        T a0, a1, a2, b0, b1, b2; // a1..b2 already divided by a0
        T x1, x2, y1, y2;
    };

    static constexpr float maxCornerShare = 0.45f; // of the sample rate

    Biquad (Type typeToUse, T frequencyToUse, T qToUse)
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

    void design()
    {
        const auto single = designIn<T>();

        for (auto& sec : sections)
        {
            sec.a0 = single.a0;
            sec.a1 = single.a1;
            sec.a2 = single.a2;
            sec.b0 = single.b0;
            sec.b1 = single.b1;
            sec.b2 = single.b2;
        }

        // At megahertz rates (a high base rate oversampled) the 30 Hz poles sit so close to
        // z = 1 that single-precision coefficients misplace them, even outside the unit circle.
        // When rounding has eaten half the distance that keeps the poles complex, the section
        // filters in double precision instead.
        highPrecision = false;
        if constexpr (std::is_same_v<T, float>)
        {
            const auto exact = designIn<double>();
            const double exactMargin = 4.0 * exact.a2 - exact.a1 * exact.a1;
            const double singleMargin = 4.0 * static_cast<double> (single.a2)
                                        - static_cast<double> (single.a1) * static_cast<double> (single.a1);
            highPrecision = exactMargin > 0.0 && singleMargin < 0.5 * exactMargin;

            for (auto& p : precise)
                p = { exact.a1, exact.a2, exact.b0, exact.b1, exact.b2, p.x1, p.x2, p.y1, p.y2 };
        }
    }

    template <typename U>
    struct Design
    {
        U a0, a1, a2, b0, b1, b2; // a1..b2 divided by a0
    };

    // The cookbook design, computed in the precision U.
    template <typename U>
    Design<U> designIn() const
    {
        // A corner at or above Nyquist (15 kHz at rates below 30 kHz) gives an unstable
        // section: the corner is held at 0.45 of the rate instead.
        const U rate = static_cast<U> (sampleRate);
        const U nyquistLimit = static_cast<U> (maxCornerShare * sampleRate);
        const U f = static_cast<U> (frequency);
        const U corner = f < nyquistLimit ? f : nyquistLimit;
        const U w0 = corner * twoPi<U> / rate;
        const U c = std::cos (w0);
        const U s = std::sin (w0);

        // q is read as the reciprocal of a bandwidth in octaves; no w0 / sin w0 correction.
        const U one = static_cast<U> (1);
        const U two = static_cast<U> (2);
        const U qe = one / (two * std::sinh (halfLn2<U> / static_cast<U> (q)));
        const U alpha = s / (two * qe);

        const U b0 = type == lowPassType ? (one - c) / two : (one + c) / two;
        const U b1 = type == lowPassType ? one - c : -(one + c);
        const U b2 = b0;
        const U a0 = one + alpha;
        const U a1 = static_cast<U> (-2) * c;
        const U a2 = one - alpha;

        return { a0, a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0 };
    }

    T process (int channel, T x)
    {
        if (highPrecision)
            return processPrecise (channel, x);

        auto& s = sections[channel];
        const T y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
        s.y2 = s.y1;
        s.y1 = y;
        s.x2 = s.x1;
        s.x1 = x;
        return y;
    }

    void clearState (int channel)
    {
        auto& s = sections[channel];
        s.x1 = s.x2 = s.y1 = s.y2 = static_cast<T> (0);
        auto& p = precise[channel];
        p.x1 = p.x2 = p.y1 = p.y2 = 0.0;
    }

    bool filtersInDoublePrecision() const { return highPrecision; }

    Section sections[2] {};
    float sampleRate = defaultSampleRate;
    T frequency;
    T q;
    std::int32_t type;

private:
    // The same section in double precision, for designs single precision cannot hold.
    struct PreciseSection
    {
        double a1, a2, b0, b1, b2;
        double x1, x2, y1, y2;
    };

    T processPrecise (int channel, T input)
    {
        auto& s = precise[channel];
        const auto x = static_cast<double> (input);
        const double y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
        s.y2 = s.y1;
        s.y1 = y;
        s.x2 = s.x1;
        s.x1 = x;
        return static_cast<T> (y);
    }

    PreciseSection precise[2] {};
    bool highPrecision = false;
};

//==============================================================================
// The stereo-linked engine behind Opto. The facade writes its targets and reads gainReduction.
template <typename T>
class CompressorStereo
{
public:
    static constexpr T smoothingMs = static_cast<T> (20);

    virtual void prepare (float newSampleRate)
    {
        fastStage.prepare (static_cast<T> (newSampleRate));
        slowStage.prepare (static_cast<T> (newSampleRate));
        ratioSmoother.prepare (static_cast<T> (newSampleRate));
        thresholdSmoother.prepare (static_cast<T> (newSampleRate));
    }

    void process (T& left, T& right, T sideChain)
    {
        const T one = static_cast<T> (1);
        T key = static_cast<T> (0);

        if (sideChainOn)
            key = sideChain * sideChainGainSmoother.process (sideChainGain);

        const T g = inputGainSmoother.process (inputGain);
        left *= g;
        right *= g;

        // One detector for both channels: the mean of the two magnitudes links them.
        const T x = sideChainOn ? std::abs (key) : (std::abs (left) + std::abs (right)) * static_cast<T> (0.5);

        // NaN fails the comparison and takes the logarithm branch.
        const T level = floorLevel > x ? floorDb : static_cast<T> (20) * std::log10 (x);

        const T thr = thresholdSmoother.process (threshold);
        const T r = ratioSmoother.process (ratio);
        const T slope = one - one / r;

        // Hard knee; a NaN target passes through and the followers then hold.
        const T over = slope * (level - thr);
        const T target = static_cast<T> (0) > over ? static_cast<T> (0) : over;

        const T fast = fastStage.process (target);
        const T slow = slowStage.process (target);
        const T gr = fast * (one - stageMix) + slow * stageMix;

        gainReduction = -gr;

        const T gain = std::pow (static_cast<T> (10), gr / static_cast<T> (-20));
        left *= gain;
        right *= gain;

        const T mu = makeUpSmoother.process (makeUpGain);
        left *= mu;
        right *= mu;

        // Denormals must never enter the filters' recursion. Nothing between the four updates
        // touches the floating-point mode, so one switch covers them all.
        enableFlushToZero();
        left = highPass.process (0, left);
        right = highPass.process (1, right);
        left = lowPass.process (0, left);
        right = lowPass.process (1, right);

        // A NaN or infinity would stay in the filters' recursion for ever: it leaves once, then
        // the channel's filters restart from silence. One test of the sum covers both channels
        // on the common path.
        if (! isFinite (left + right))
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
        const T one = static_cast<T> (1);
        T level[blockChunk], exponent[blockChunk], makeUp[blockChunk];

        // A smoother that rests on its target gives that target for the whole chunk.
        const bool inputGainRests = inputGainSmoother.restsAt (inputGain);
        const bool keyGainRests = sideChainGainSmoother.restsAt (sideChainGain);
        for (int i = 0; i < numFrames; ++i)
        {
            T key = static_cast<T> (0);
            if (sideChainOn)
                key = (sideChain != nullptr ? sideChain[i] : static_cast<T> (0))
                      * (keyGainRests ? sideChainGain : sideChainGainSmoother.process (sideChainGain));

            const T g = inputGainRests ? inputGain : inputGainSmoother.process (inputGain);
            left[i] *= g;
            right[i] *= g;
            level[i] = sideChainOn ? std::abs (key) : (std::abs (left[i]) + std::abs (right[i])) * static_cast<T> (0.5);
        }

        log10Of (exponent, level, numFrames);
        for (int i = 0; i < numFrames; ++i)
            level[i] = floorLevel > level[i] ? floorDb : static_cast<T> (20) * exponent[i];

        T gr = static_cast<T> (0);
        const bool thresholdRests = thresholdSmoother.restsAt (threshold);
        const bool ratioRests = ratioSmoother.restsAt (ratio);
        const bool makeUpRests = makeUpSmoother.restsAt (makeUpGain);
        for (int i = 0; i < numFrames; ++i)
        {
            const T thr = thresholdRests ? threshold : thresholdSmoother.process (threshold);
            const T r = ratioRests ? ratio : ratioSmoother.process (ratio);
            if (! (r == slopeRatio))
            {
                slope = one - one / r;
                slopeRatio = r;
            }

            const T over = slope * (level[i] - thr);
            const T target = static_cast<T> (0) > over ? static_cast<T> (0) : over;

            const T fast = fastStage.process (target);
            const T slow = slowStage.process (target);
            gr = fast * (one - stageMix) + slow * stageMix;
            exponent[i] = gr / static_cast<T> (-20);
            makeUp[i] = makeUpRests ? makeUpGain : makeUpSmoother.process (makeUpGain);
        }
        if (numFrames > 0)
            gainReduction = -gr;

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

    // The four output-filter updates of every frame and the recovery from a non-finite output,
    // as process() does them.
    void filterOutput (T* left, T* right, int numFrames)
    {
        if constexpr (std::is_same_v<T, float>)
        {
            if (! highPass.filtersInDoublePrecision() && ! lowPass.filtersInDoublePrecision())
            {
                filterOutputInLanes (left, right, numFrames);
                return;
            }
        }

        for (int i = 0; i < numFrames; ++i)
        {
            left[i] = highPass.process (0, left[i]);
            right[i] = highPass.process (1, right[i]);
            left[i] = lowPass.process (0, left[i]);
            right[i] = lowPass.process (1, right[i]);
            clearNonFiniteChannels (left[i], right[i]);
        }
    }

    void clearNonFiniteChannels (T left, T right)
    {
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

    void filterOutputInLanes (T* left, T* right, int numFrames)
    {
        struct LaneSection
        {
            StereoLanes b0, b1, b2, a1, a2, x1, x2, y1, y2;

            void load (const Biquad<T>& f)
            {
                const auto& l = f.sections[0];
                const auto& r = f.sections[1];
                b0 = StereoLanes::of (l.b0, r.b0);
                b1 = StereoLanes::of (l.b1, r.b1);
                b2 = StereoLanes::of (l.b2, r.b2);
                a1 = StereoLanes::of (l.a1, r.a1);
                a2 = StereoLanes::of (l.a2, r.a2);
                x1 = StereoLanes::of (l.x1, r.x1);
                x2 = StereoLanes::of (l.x2, r.x2);
                y1 = StereoLanes::of (l.y1, r.y1);
                y2 = StereoLanes::of (l.y2, r.y2);
            }

            void store (Biquad<T>& f) const
            {
                auto& l = f.sections[0];
                auto& r = f.sections[1];
                x1.store (&l.x1, &r.x1);
                x2.store (&l.x2, &r.x2);
                y1.store (&l.y1, &r.y1);
                y2.store (&l.y2, &r.y2);
            }

            StereoLanes process (StereoLanes x)
            {
                const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                y2 = y1;
                y1 = y;
                x2 = x1;
                x1 = x;
                return y;
            }
        };

        LaneSection high, low;
        high.load (highPass);
        low.load (lowPass);

        for (int i = 0; i < numFrames; ++i)
        {
            const auto y = low.process (high.process (StereoLanes::load (left + i, right + i)));
            y.store (left + i, right + i);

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
    T slope = static_cast<T> (0);
    T slopeRatio = static_cast<T> (0);

    T ratio = static_cast<T> (4);
    T threshold = static_cast<T> (0);
    T gainReduction = static_cast<T> (0);
    T stageMix = static_cast<T> (0.4f);
    bool sideChainOn = false;
    T floorDb = static_cast<T> (-96);
    T floorLevel = std::pow (static_cast<T> (10), static_cast<T> (-96) / static_cast<T> (20));
    EnvelopeFollower<T> fastStage { static_cast<T> (10), static_cast<T> (60) };
    EnvelopeFollower<T> slowStage { static_cast<T> (10), static_cast<T> (15000) };
    Smoother<T> ratioSmoother { smoothingMs, logResidual99<T>, static_cast<T> (1) };
    Smoother<T> thresholdSmoother { smoothingMs, logResidual99<T>, static_cast<T> (0) };
    T inputGain = static_cast<T> (1);
    Smoother<T> inputGainSmoother { smoothingMs, logResidual99<T>, static_cast<T> (1) };
    T makeUpGain = static_cast<T> (1);
    Smoother<T> makeUpSmoother { smoothingMs, logResidual99<T>, static_cast<T> (1) };
    Biquad<T> highPass { Biquad<T>::highPassType, static_cast<T> (30), static_cast<T> (0.5f) };
    Biquad<T> lowPass { Biquad<T>::lowPassType, static_cast<T> (15000), static_cast<T> (0.5f) };
    T sideChainGain = static_cast<T> (1);
    Smoother<T> sideChainGainSmoother { smoothingMs, logResidual99<T>, static_cast<T> (1) };
};

//==============================================================================
template <typename T>
static T decibelsToGain (T dB)
{
    return std::pow (static_cast<T> (10), dB / static_cast<T> (20));
}

template <typename T>
Opto<T>::Opto() : engine (std::make_unique<CompressorStereo<T>>())
{
}

template <typename T>
Opto<T>::~Opto() = default;

template <typename T>
void Opto<T>::init (float sampleRate)
{
    const auto rate = static_cast<T> (sampleRate);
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
    engine->ratio = on ? static_cast<T> (100) : static_cast<T> (4);
}

template <typename T>
void Opto<T>::setGain (T gainDb)
{
    const T gain = decibelsToGain (gainDb);
    engine->inputGain = gain;
    engine->sideChainGain = gain;
}

template <typename T>
void Opto<T>::setThreshold (T thresholdDb)
{
    engine->threshold = thresholdDb;
}

template <typename T>
void Opto<T>::setMakeUp (T gainDb)
{
    engine->makeUpGain = decibelsToGain (gainDb);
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
