#pragma once

#include "CachedParameter.h"
#include "ChainSettings.h"
#include "Meters.h"
#include "Parameters.h"
#include "SignalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class ProcessorPresetManager;

// The plug-in's audio processor: parameters, state, programs and presets. Each block it reads
// the parameters once, maps them to the chain's settings and runs the signal chain, which
// feeds the levels published for the editor's meters.
class BrevaneProcessor : public juce::AudioProcessor
{
public:
    using Level = MeterLevel;

    // Where the preset manager keeps its presets. The offline renderer passes none: it reads a
    // preset only when given one and must leave the user's folders alone.
    enum class PresetFolder { user, none };

    explicit BrevaneProcessor (PresetFolder presets = PresetFolder::user);
    ~BrevaneProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState::ParameterLayout generateLayout();

    // Needle position for a gain reduction in dB (0 or below): about 1 at rest, towards 0 as
    // the reduction grows.
    static float gainReductionToNeedle (float gainReductionDb) { return Meters::gainReductionToNeedle (gainReductionDb); }

    // At rest (no gain reduction) until the first block says otherwise: a window opened before
    // audio runs must not show the needle at full reduction.
    std::atomic<float> gainReductionNeedle { gainReductionToNeedle (0.0f) };
    Level levelInLeft, levelInRight, levelOutLeft, levelOutRight;

    // The compressor's latest gain reduction in dB. Read it between blocks on the thread that
    // processes them; the editor uses gainReductionNeedle instead.
    float getGainReductionDb() const { return chain.getGainReductionDb(); }

    // The compressor's processing rate: the base rate times the current oversampling factor.
    float getCompressorSampleRate() const { return chain.getCompressorSampleRate(); }
    int getCurrentOversamplingIndex() const { return chain.getOversamplingIndex(); }
    const RMSLevelDetector& getInputRmsDetector (int channel) const { return meters.getInputRmsDetector (channel); }

    juce::AudioProcessorValueTreeState& getValueTreeState() { return *parameters; }
    const juce::StringArray& getOversamplingChoices() const { return oversamplingChoices; }
    ProcessorPresetManager& getPresetManager() { return *presetManager; }

    // Held by the state calls and by every write of the state's preset properties.
    juce::CriticalSection& getStateLock() noexcept { return stateLock; }

private:
    ParameterValues readParameters();
    void loadDefaultSettings(); // every parameter at its default, named "Default"

    juce::StringArray oversamplingChoices;

    juce::CriticalSection stateLock;
    std::unique_ptr<juce::AudioProcessorValueTreeState> parameters;
    std::unique_ptr<ProcessorPresetManager> presetManager;

    CachedParameter inputGainDb, outputGainDb, thresholdKnob, wetDryPercent, oversamplingIndex, autoGainOn,
        limiterOn, sideChainOn, sideChainGain, lowCutHz, sideChainHz, sideChainResonance;

    Meters meters { levelInLeft, levelInRight, levelOutLeft, levelOutRight, gainReductionNeedle };
    SignalChain chain { meters };

    // Set by prepareToPlay: the chain's objects exist and the longest piece they can take.
    bool prepared = false;
    bool silentUntilPrepared = false; // only unusable rates were offered so far
    int maxPieceLength = 0;

    std::atomic<int> currentProgram { 0 }; // set where a host loads a program or an LV2 preset

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevaneProcessor)
};
