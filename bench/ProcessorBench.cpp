// Nanoseconds per stereo frame (at the host's rate) of the plug-in's whole block chain, at
// 48 kHz with 256-sample blocks, for each oversampling factor with the side-chain off and on.
#include "BrevaneProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int blocks = 188; // about one second

void setParameter (BrevaneProcessor& p, const char* id, float value)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void processBlock (benchmark::State& state)
{
    const auto oversampling = static_cast<int> (state.range (0));
    const auto sideChain = state.range (1) != 0;

    juce::ScopedJuceInitialiser_GUI juce;
    BrevaneProcessor processor;
    setParameter (processor, "os", static_cast<float> (oversampling));
    setParameter (processor, "filter power", sideChain ? 1.0f : 0.0f);
    setParameter (processor, "knob6", 18.0f);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Noise with transients, refilled from a source every block so the chain never sees the
    // same (or decaying) data twice.
    juce::AudioBuffer<float> source (2, blockSize * blocks);
    std::mt19937 rng (5);
    std::normal_distribution<float> noise (0.0f, 0.15f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, noise (rng) * ((i % 4800) < 240 ? 4.0f : 1.0f));

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int next = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, next * blockSize, blockSize);
        processor.processBlock (block, midi);
        next = (next + 1) % blocks;
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.counters["ns_per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (processBlock)
    ->ArgNames ({ "os_index", "sidechain" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
