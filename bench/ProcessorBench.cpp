// Nanoseconds per stereo frame (at the host's rate) of the plug-in's whole block chain at
// 48 kHz, for each oversampling factor with the side-chain off and on, and for hostile block
// sizes. Each figure also comes as ratios measured in the same run:
//   x_floor     to the plain loop of one log10f and one powf per frame (also a benchmark of
//               its own, "floor");
//   x_reference to the plain reference chain (tests/reference: JUCE's stages around the
//               library's double build), run on the same blocks.
// Every time is the thread's CPU time: on a shared machine, time spent descheduled would
// otherwise land in one side of a ratio and not the other.
#include "BrevaneProcessor.h"
#include "ReferenceChain.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <ctime>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int sourceLength = 48000; // one second, replayed

void setParameter (BrevaneProcessor& p, const char* id, float value)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Noise with transients: the chain never sees the same (or decaying) data twice in a row.
const juce::AudioBuffer<float>& source()
{
    static const auto buffer = []
    {
        juce::AudioBuffer<float> b (2, sourceLength);
        std::mt19937 rng (5);
        std::normal_distribution<float> noise (0.0f, 0.15f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sourceLength; ++i)
                b.setSample (c, i, noise (rng) * ((i % 4800) < 240 ? 4.0f : 1.0f));
        return b;
    }();
    return buffer;
}

double cpuTimeNs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) * 1.0e9 + static_cast<double> (t.tv_nsec);
}

// Runs process on consecutive blocks of the source for about a fifth of a second of CPU
// time and returns the nanoseconds per frame.
template <typename Process>
double timePerFrame (int blockSize, Process&& process)
{
    juce::AudioBuffer<float> block (2, blockSize);
    const auto& in = source();
    long frames = 0;
    int next = 0;
    const auto start = cpuTimeNs();
    double elapsed = 0.0;
    while (elapsed < 2.0e8)
    {
        for (int k = 0; k < 64; ++k)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, in, c, next, blockSize);
            process (block);
            next = next + 2 * blockSize <= sourceLength ? next + blockSize : 0;
            frames += blockSize;
        }
        elapsed = cpuTimeNs() - start;
    }
    return elapsed / static_cast<double> (frames);
}

// The floor every ratio refers to: one log10f and one powf per frame, as a dB-domain gain
// computer needs, and nothing else.
void floorBlock (juce::AudioBuffer<float>& b, float& state)
{
    auto* l = b.getWritePointer (0);
    auto* r = b.getWritePointer (1);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const float x = (std::abs (l[i]) + std::abs (r[i])) * 0.5f + 1.0e-9f;
        const float over = 0.75f * (20.0f * std::log10 (x) + 24.0f);
        state += ((over > 0.0f ? over : 0.0f) - state) * 0.01f;
        const float g = std::pow (10.0f, state / -20.0f);
        l[i] *= g;
        r[i] *= g;
    }
    benchmark::DoNotOptimize (l);
}

double floorNsPerFrame()
{
    float state = 0.0f;
    return timePerFrame (256, [&state] (juce::AudioBuffer<float>& b) { floorBlock (b, state); });
}

struct Setup
{
    int oversampling = 0;
    bool sideChain = false;
    int announced = 256;
    int blockSize = 256;
};

void configure (BrevaneProcessor& processor, const Setup& s)
{
    setParameter (processor, "os", static_cast<float> (s.oversampling));
    setParameter (processor, "filter power", s.sideChain ? 1.0f : 0.0f);
    setParameter (processor, "knob6", 20.0f);
    processor.setRateAndBufferSizeDetails (sampleRate, s.announced);
    processor.prepareToPlay (sampleRate, s.announced);
}

double referenceNsPerFrame (const Setup& s)
{
    ReferenceChain::Settings settings;
    settings.oversamplingIndex = s.oversampling;
    settings.sideChainOn = s.sideChain;
    settings.thresholdKnob = 20.0f;
    ReferenceChain reference (settings, sampleRate, s.announced, 2);
    return timePerFrame (s.blockSize, [&] (juce::AudioBuffer<float>& b) { reference.process (b); });
}

void run (benchmark::State& state, const Setup& s)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BrevaneProcessor processor;
    configure (processor, s);

    juce::AudioBuffer<float> block (2, s.blockSize);
    juce::MidiBuffer midi;
    const auto& in = source();
    int next = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, in, c, next, s.blockSize);
        processor.processBlock (block, midi);
        next = next + 2 * s.blockSize <= sourceLength ? next + s.blockSize : 0;
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto frames = static_cast<double> (state.iterations()) * s.blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    // The same chain again outside the timed loop, for the ratios.
    BrevaneProcessor again;
    configure (again, s);
    const auto ns = timePerFrame (s.blockSize, [&] (juce::AudioBuffer<float>& b) { again.processBlock (b, midi); });
    state.counters["x_floor"] = ns / floorNsPerFrame();
    state.counters["x_reference"] = ns / referenceNsPerFrame (s);
}

void floor (benchmark::State& state)
{
    juce::AudioBuffer<float> block (2, 256);
    const auto& in = source();
    int next = 0;
    float envelope = 0.0f;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, in, c, next, 256);
        floorBlock (block, envelope);
        next = next + 512 <= sourceLength ? next + 256 : 0;
    }
    state.counters["ns_per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * 256,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void processBlock (benchmark::State& state)
{
    run (state, { static_cast<int> (state.range (0)), state.range (1) != 0, 256, 256 });
}

// Cost per sample must not depend on how the host cuts its blocks, nor on what it announced.
void hostBlockSizes (benchmark::State& state)
{
    run (state, { static_cast<int> (state.range (0)), false, static_cast<int> (state.range (1)), static_cast<int> (state.range (2)) });
}
} // namespace

BENCHMARK (processBlock)
    ->ArgNames ({ "os_index", "sidechain" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (hostBlockSizes)
    ->ArgNames ({ "os_index", "announced", "block" })
    ->Args ({ 0, 512, 512 })
    ->Args ({ 0, 16, 16 })
    ->Args ({ 0, 1, 512 })
    ->Args ({ 3, 512, 512 })
    ->Args ({ 3, 16, 16 })
    ->Args ({ 3, 1, 512 })
    ->Unit (benchmark::kMicrosecond);

// Last: a CSV report takes its columns from the first row, and the floor has fewer counters.
BENCHMARK (floor)->Unit (benchmark::kMicrosecond);
