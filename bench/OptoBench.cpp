// Nanoseconds per stereo frame of the opto compressor, beside the floor of its design: the
// one log10 and one power of ten per frame that a dB-domain gain computer cannot avoid, and
// the same plus the four output-filter updates.
#include "Opto.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// One second of audio at 48 kHz, which is the number of frames per benchmark iteration that
// setPerFrameCounter divides by.
constexpr float sampleRate = 48000.0f;
constexpr int frames = 48000;

// Pink-ish noise at about -18 dBFS with a loud transient every 100 ms: with a -24 dB
// threshold the compressor works several dB most of the time.
struct TestSignal
{
    std::vector<float> left, right;

    // The fixed seed gives every run the same signal. A one-pole low-pass (0.9 / 0.1) of the noise
    // tilts it, and a 0.3 share of white noise is added on top. For 240 of every 4800 frames (5 ms
    // in every 100 ms) the level is four times higher, about 12 dB.
    TestSignal() : left (frames), right (frames)
    {
        std::mt19937 rng (1234);
        std::normal_distribution<float> noise (0.0f, 0.12f);
        float lowL = 0.0f, lowR = 0.0f;
        for (int i = 0; i < frames; ++i)
        {
            lowL = 0.9f * lowL + 0.1f * noise (rng);
            lowR = 0.9f * lowR + 0.1f * noise (rng);
            const float burst = (i % 4800) < 240 ? 4.0f : 1.0f;
            left[(size_t) i] = burst * (lowL * 2.0f + 0.3f * noise (rng));
            right[(size_t) i] = burst * (lowR * 2.0f + 0.3f * noise (rng));
        }
    }
};

const TestSignal& signal()
{
    // Built once, on the first call, and shared by all benchmarks, so generating the signal is
    // never timed.
    static const TestSignal s;
    return s;
}

void setPerFrameCounter (benchmark::State& state)
{
    // The value is the total number of frames. kIsRate divides it by the elapsed time and kInvert
    // turns that into time per frame: 10 iterations taking 4.8 ms give 1e-8 s, or 10 ns.
    state.counters["ns_per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * frames,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void optoProcessStereo (benchmark::State& state)
{
    const auto& in = signal();
    std::vector<float> left (in.left), right (in.right);
    Drovak::Compressor::Opto<float> opto;
    opto.init (sampleRate);
    opto.setThreshold (-24.0f);
    double reduction = 0.0;

    for (auto _ : state)
    {
        // Each frame is read from the untouched input and written elsewhere, so the compressor
        // never sees its own output again, while its state carries over from one iteration to the
        // next.
        for (int i = 0; i < frames; ++i)
        {
            float l = in.left[(size_t) i], r = in.right[(size_t) i];
            opto.processStereo (l, r, 0.0f);
            left[(size_t) i] = l;
            right[(size_t) i] = r;
        }
        // This is the reduction after the last frame of each pass; mean_gr_dB averages it over the
        // passes.
        reduction += opto.getGainReduction();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    state.counters["mean_gr_dB"] = reduction / static_cast<double> (state.iterations());
    setPerFrameCounter (state);
}

// The block entry point, in blocks of the given length, as the plug-in drives it.
void optoProcessBlock (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto& in = signal();
    std::vector<float> left (in.left), right (in.right);
    Drovak::Compressor::Opto<float> opto;
    opto.init (sampleRate);
    opto.setThreshold (-24.0f);
    double reduction = 0.0;

    for (auto _ : state)
    {
        // processBlock works in place, so the input is restored on each pass. Otherwise the next
        // pass would compress audio that was already compressed.
        std::copy (in.left.begin(), in.left.end(), left.begin());
        std::copy (in.right.begin(), in.right.end(), right.begin());
        for (int start = 0; start < frames; start += blockSize)
            opto.processBlock (left.data() + start, right.data() + start, nullptr, std::min (blockSize, frames - start));
        reduction += opto.getGainReduction();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    state.counters["mean_gr_dB"] = reduction / static_cast<double> (state.iterations());
    setPerFrameCounter (state);
}

// The irreducible per-frame work of a dB-domain gain computer.
struct LogPowFloor
{
    float state = 0.0f;

    void process (float& l, float& r)
    {
        // The 1e-9 keeps log10 away from zero on silent frames.
        const float x = (std::abs (l) + std::abs (r)) * 0.5f + 1.0e-9f;
        // A ratio of 4 gives a slope of 0.75, above a -24 dB threshold: x = 0.1 is -20 dB, 4 dB
        // over, so over is 3 dB.
        const float over = 0.75f * (20.0f * std::log10 (x) + 24.0f);
        state += ((over > 0.0f ? over : 0.0f) - state) * 0.01f;
        // A state of 3 dB gives a gain of about 0.708.
        const float g = std::pow (10.0f, state / -20.0f);
        l *= g;
        r *= g;
    }
};

struct PlainBiquad
{
    // The poles solve z² - 0.5z + 0.2 = 0 and have magnitude √0.2, so the state decays and no
    // input can make it grow without bound.
    float b0 = 0.2f, b1 = 0.4f, b2 = 0.2f, a1 = -0.5f, a2 = 0.2f;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    float process (float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        y2 = y1; y1 = y; x2 = x1; x1 = x;
        return y;
    }
};

template <bool withBiquads>
void floorLoop (benchmark::State& state)
{
    const auto& in = signal();
    std::vector<float> left (in.left), right (in.right);
    LogPowFloor gain;
    PlainBiquad filters[4];

    for (auto _ : state)
    {
        for (int i = 0; i < frames; ++i)
        {
            float l = in.left[(size_t) i], r = in.right[(size_t) i];
            gain.process (l, r);
            // The compile-time flag lets the false instance time the gain computer alone, with no
            // test inside the loop.
            if constexpr (withBiquads)
            {
                // Each channel runs through two filters in series: left through 0 then 2, right
                // through 1 then 3.
                l = filters[0].process (l);
                r = filters[1].process (r);
                l = filters[2].process (l);
                r = filters[3].process (r);
            }
            left[(size_t) i] = l;
            right[(size_t) i] = r;
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    setPerFrameCounter (state);
}

void floorLog10Pow (benchmark::State& state) { floorLoop<false> (state); }
void floorLog10PowFourBiquads (benchmark::State& state) { floorLoop<true> (state); }

} // namespace

BENCHMARK (optoProcessStereo)->Unit (benchmark::kMicrosecond);
BENCHMARK (optoProcessBlock)->ArgName ("block")->Arg (8)->Arg (16)->Arg (32)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
BENCHMARK (floorLog10Pow)->Unit (benchmark::kMicrosecond);
BENCHMARK (floorLog10PowFourBiquads)->Unit (benchmark::kMicrosecond);
