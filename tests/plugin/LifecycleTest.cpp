/*
 * Checks the processor's contract with the host over its life: fixed answers and program handling,
 * accepted bus layouts, latency and compressor rate for each oversampling index, and when an
 * oversampling change takes effect. It also covers pass-through before any preparation, blocks
 * longer than announced, extreme and unusable sample rates, and a full reset, meters included, on
 * every good preparation. Several tests render the same programme through two harnesses and
 * require sample-for-sample equality, using the helpers renderLoud, setCompressing and expectSame.
 * The latency reference comes from a separately built juce::dsp::Oversampling, so the expectation
 * follows whatever that class reports.
 */
#include "FactoryPresets.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Builds a two-channel JUCE oversampler with index half-band polyphase IIR stages, maximum quality
// and non-integer latency, and returns its latency truncated to whole samples; the processor's
// latency is expected to equal it.
int oversamplerLatency (int index)
{
    juce::dsp::Oversampling<float> reference (2, static_cast<size_t> (index),
                                              juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    return static_cast<int> (reference.getLatencyInSamples());
}

TEST (Lifecycle, FixedAnswersToTheHost)
{
    ProcessorHarness h;
    auto& p = h.processor;
    EXPECT_EQ (p.getName(), "Brevane");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    // "Default", then the factory presets (tests/host/ProgramsTest.cpp loads each).
    const auto programs = 1 + FactoryPresets::builtIn().size();
    EXPECT_EQ (p.getNumPrograms(), programs);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Program 3 sticks. The out-of-range indices and the rename that follow are ignored, so the
    // current program is still 3 and program 0 keeps its name.
    p.setCurrentProgram (3);
    p.setCurrentProgram (programs); // none such: ignored
    p.setCurrentProgram (-1);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 3);
    EXPECT_EQ (p.getProgramName (0), "Default");
    // Program 3 is factory preset 2, because program 0 is "Default".
    EXPECT_EQ (p.getProgramName (3), FactoryPresets::builtIn().getName (2));
    EXPECT_EQ (p.getProgramName (programs), "");
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
}

TEST (Lifecycle, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    // Only matching mono or stereo layouts are accepted; mixed, surround and disabled layouts are
    // refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    ProcessorHarness h;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (h.processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Lifecycle, LatencyAndCompressorRatePerOversamplingFactor)
{
    // Index n runs the compressor at 2^n times the host rate: 48 kHz becomes 96, 192 and 384 kHz.
    // Index 0 adds no latency.
    for (int index = 0; index <= 3; ++index)
    {
        ProcessorHarness h;
        h.set ("os", static_cast<float> (index));
        h.prepare (48000.0, 512);
        EXPECT_EQ (h.processor.getLatencySamples(), index == 0 ? 0 : oversamplerLatency (index)) << "index " << index;
        EXPECT_EQ (h.processor.getCompressorSampleRate(), 48000.0f * static_cast<float> (1 << index));
        EXPECT_EQ (h.processor.getCurrentOversamplingIndex(), index);
    }
    // Keeps the latency checks from passing trivially with both sides at 0.
    EXPECT_GT (oversamplerLatency (1), 0);
}

TEST (Lifecycle, OversamplingChangeTakesEffectAtTheNextBlock)
{
    ProcessorHarness h;
    h.prepare (44100.0, 128);
    juce::AudioBuffer<float> block (2, 128);
    block.clear();

    // The sequence jumps both up and down, and back to 0 twice.
    for (int index : { 1, 3, 0, 2, 0 })
    {
        h.set ("os", static_cast<float> (index));
        // Setting the parameter alone changes nothing; the switch waits for the next processed
        // block.
        EXPECT_NE (h.processor.getCurrentOversamplingIndex(), index);
        h.process (block);
        EXPECT_EQ (h.processor.getCurrentOversamplingIndex(), index);
        EXPECT_EQ (h.processor.getLatencySamples(), index == 0 ? 0 : oversamplerLatency (index));
        EXPECT_EQ (h.processor.getCompressorSampleRate(), 44100.0f * static_cast<float> (1 << index));
    }
}

TEST (Lifecycle, ProcessingBeforePreparationPassesAudioThrough)
{
    ProcessorHarness h;
    auto signal = makeSignal (2, 300, [] (int c, int i) { return sine (440.0 + c, 44100.0, i); });
    auto copy = signal;
    // Without any prepare, the input must come out bit-identical.
    h.process (signal);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (signal.getSample (c, i), copy.getSample (c, i));
}

// Hosts may send a block longer than they announced: it runs in pieces of the announced size,
// exactly as if the host had sent those pieces.
TEST (Lifecycle, BlockLongerThanAnnouncedRunsInPieces)
{
    for (int index : { 0, 2 })
    {
        ProcessorHarness whole, pieces;
        for (auto* h : { &whole, &pieces })
        {
            h->set ("os", static_cast<float> (index));
            h->set ("knob6", 18.0f);
            h->set ("filter power", 1.0f);
            h->prepare (48000.0, 64);
        }

        auto a = makeSignal (2, 1000, [] (int c, int i) { return sine (100.0 * (c + 1), 48000.0, i, 0.9f); });
        auto b = a;
        // 1000 samples in one call against 64 announced: 15 full pieces and one of 40.
        whole.process (a);
        pieces.processInBlocks (b, 64);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "index " << index << " sample " << i;
    }
}

TEST (Lifecycle, ExtremeRatesAndBlockSizesStayFinite)
{
    struct Case { double rate; int block; int os; };
    // The cases include one-sample blocks at 768 kHz with eightfold oversampling (about 6.1 MHz in
    // the compressor) and an announced block size of 0 while 700 samples arrive.
    const Case cases[] = { { 768000.0, 1, 3 }, { 8000.0, 1, 0 }, { 384000.0, 0, 3 }, { 22050.0, 4096, 1 } };
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set ("os", static_cast<float> (c.os));
        h.set ("knob6", 20.0f);
        h.prepare (c.rate, c.block);
        auto signal = makeSignal (2, 700, [&] (int ch, int i) { return sine (1000.0 + ch, c.rate, i, 0.7f); });
        h.process (signal);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 700; ++i)
                ASSERT_TRUE (std::isfinite (signal.getSample (ch, i))) << c.rate << " Hz, block " << c.block;
        EXPECT_TRUE (std::isfinite (h.processor.levelInLeft.rms.load()));
    }
}

// Renders the same loud, compressing programme through h in 256-sample blocks.
juce::AudioBuffer<float> renderLoud (ProcessorHarness& h, int length = 24000)
{
    // Two sines at 0.8, 150 Hz left and 200 Hz right, loud enough to be compressed under
    // setCompressing.
    auto signal = makeSignal (2, length, [] (int c, int i) { return sine (150.0 + 50.0 * c, 48000.0, i, 0.8f); });
    h.processInBlocks (signal, 256);
    return signal;
}

// Gives every stage state to carry: a -24 dB threshold, the low-cut at 40 Hz and the key filter
// on.
void setCompressing (ProcessorHarness& h, int os)
{
    h.set ("os", static_cast<float> (os));
    h.set ("knob6", 24.0f);
    h.set ("knob5", 40.0f);
    h.set ("filter power", 1.0f);
}

// Compares over a's length, so b must be at least as long. An ASSERT failure returns only from
// this helper, so the calling loop goes on to its next case.
void expectSame (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, const std::string& where)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << where << " channel " << c << " sample " << i;
}

// NaN, negative, zero and infinite rates.
const double unusableRates[] = { std::numeric_limits<double>::quiet_NaN(), -48000.0, 0.0,
                                  std::numeric_limits<double>::infinity() };

// An unusable rate is ignored: the chain goes on exactly as the last good preparation left it.
TEST (Lifecycle, UnusableRateKeepsTheLastGoodPreparation)
{
    for (int os : { 0, 3 })
        for (double badRate : unusableRates)
        {
            ProcessorHarness offered, untouched;
            for (auto* h : { &offered, &untouched })
            {
                setCompressing (*h, os);
                h->prepare (48000.0, 256);
                renderLoud (*h, 4800);
            }
            // Calls prepareToPlay on the processor directly with the unusable rate.
            offered.processor.prepareToPlay (badRate, 256);
            EXPECT_EQ (offered.processor.getLatencySamples(), untouched.processor.getLatencySamples());
            // Both harnesses then render the same programme and must match exactly, so the bad
            // call left latency and all state unchanged.
            expectSame (renderLoud (offered), renderLoud (untouched), "os " + std::to_string (os) + " rate " + std::to_string (badRate));
        }
}

// With no good preparation before it, an unusable rate leaves the output silent, not NaN and
// not a burst.
TEST (Lifecycle, UnusableRateFirstGivesSilence)
{
    for (double badRate : unusableRates)
    {
        ProcessorHarness h;
        setCompressing (h, 2);
        h.processor.prepareToPlay (badRate, 256);
        const auto out = renderLoud (h, 2048);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (out.getMagnitude (c, 0, out.getNumSamples()), 0.0f) << badRate;
    }
}

// Whatever came before (audio, an unusable rate), a good preparation sounds exactly like the
// first preparation of a fresh processor: nothing lingers in the compressor's slow stage or
// anywhere else.
TEST (Lifecycle, EveryGoodPreparationStartsClean)
{
    for (int os : { 0, 1, 3 })
    {
        ProcessorHarness fresh;
        setCompressing (fresh, os);
        fresh.prepare (48000.0, 256);
        const auto expected = renderLoud (fresh);

        ProcessorHarness playedBefore, nanBefore;
        setCompressing (playedBefore, os);
        // Prepared first at another rate and block size and fed loud audio, then prepared like the
        // fresh harness; from then on it must match it bit for bit.
        playedBefore.prepare (44100.0, 512);
        renderLoud (playedBefore);
        playedBefore.prepare (48000.0, 256);
        expectSame (renderLoud (playedBefore), expected, "after audio, os " + std::to_string (os));

        setCompressing (nanBefore, os);
        // A NaN rate first, and audio rendered through it, must leave nothing behind either.
        nanBefore.prepare (std::numeric_limits<double>::quiet_NaN(), 256);
        renderLoud (nanBefore);
        nanBefore.prepare (48000.0, 256);
        expectSame (renderLoud (nanBefore), expected, "after a NaN rate, os " + std::to_string (os));
    }
}

TEST (Lifecycle, PreparingAgainRestartsTheMeters)
{
    ProcessorHarness h;
    h.prepare (44100.0, 512);
    auto loud = makeSignal (2, 512, [] (int, int) { return 0.5f; });
    h.process (loud);
    EXPECT_GT (h.processor.levelInLeft.peak.load(), 0.0f);

    // Re-preparing rebuilds the RMS window for the new rate and block size.
    h.prepare (96000.0, 1024);
    EXPECT_EQ (h.processor.getInputRmsDetector (0).getWindowLength(), 28u); // 96000 x 0.3 / 1024
    // One silent sample is enough to publish a new meter reading.
    juce::AudioBuffer<float> silence (2, 1);
    silence.clear();
    h.process (silence);
    EXPECT_EQ (h.processor.levelInLeft.peak.load(), 0.0f); // the follower restarted at 0
}
} // namespace
