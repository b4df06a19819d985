#pragma once

#include "CachedParameter.h"
#include "Opto.h"
#include "Parameters.h"
#include "PeakFollower.h"
#include "RMSLevelDetector.h"
#include "StereoBiquad.h"
#include "LaneOversampler.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

class ProcessorPresetManager;

// The plug-in's audio processor: parameters, the signal chain around the opto compressor, and
// the levels it publishes for the editor's meters.
class BrevaneProcessor : public juce::AudioProcessor
{
public:
    // A metered channel, linear amplitude (1.0 is full scale). Written by the audio thread,
    // polled by the editor.
    struct Level
    {
        std::atomic<float> peak { 0.0f };
        std::atomic<float> rms { 0.0f };
    };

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
    static float gainReductionToNeedle (float gainReductionDb);

    // At rest (no gain reduction) until the first block says otherwise: a window opened before
    // audio runs must not show the needle at full reduction.
    std::atomic<float> gainReductionNeedle { gainReductionToNeedle (0.0f) };
    Level levelInLeft, levelInRight, levelOutLeft, levelOutRight;

    // The compressor's latest gain reduction in dB. Read it between blocks on the thread that
    // processes them; the editor uses gainReductionNeedle instead.
    float getGainReductionDb() const { return compressor.getGainReduction(); }

    // The compressor's processing rate: the base rate times the current oversampling factor.
    float getCompressorSampleRate() const { return compressorSampleRate; }
    int getCurrentOversamplingIndex() const { return currentOversamplingIndex; }
    const RMSLevelDetector& getInputRmsDetector (int channel) const { return channel == 0 ? rmsInLeft : rmsInRight; }

    juce::AudioProcessorValueTreeState& getValueTreeState() { return *parameters; }
    const juce::StringArray& getOversamplingChoices() const { return oversamplingChoices; }
    ProcessorPresetManager& getPresetManager() { return *presetManager; }

private:
    void processPiece (juce::AudioBuffer<float>& buffer);
    void applyOversamplingIndex (int index, double baseSampleRate);
    void compressFrames (float* left, float* right, float* key, int numFrames, float keyGain);
    void recoverMainPath (juce::AudioBuffer<float>& buffer);
    void recoverKeyPath (float* key, int numSamples, Drovak::LaneOversampler* keyOversampler);
    static void addSquares (const juce::AudioBuffer<float>& buffer, double& left, double& right);
    static void publishRms (int numSamples, bool stereo, double squaresLeft, double squaresRight,
                            RMSLevelDetector& left, RMSLevelDetector& right, Level& leftLevel, Level& rightLevel);
    void publishNeedle();

    Drovak::Compressor::Opto<float> compressor;
    juce::StringArray oversamplingChoices;

    // The low-cut's coefficients are JUCE's high-pass design; both channels run in one filter.
    juce::dsp::IIR::Coefficients<float> lowCutCoefficients;
    Drovak::StereoBiquad lowCut;
    float lowCutCorner = -1.0f; // the corner the coefficients were made for
    juce::dsp::LadderFilter<float> sideChainFilter;

    // The key's filter and oversampler run only while the side-chain is on: the output does not
    // depend on them otherwise. Switched on after audio ran without them, they start from
    // silence; right after preparation they are fresh anyway.
    bool keyPathStale = false;

    std::unique_ptr<juce::AudioProcessorValueTreeState> parameters;
    std::unique_ptr<ProcessorPresetManager> presetManager;

    juce::AudioBuffer<float> dryBuffer, sideChainBuffer;
    juce::AudioBuffer<float> upsampled; // the compressor's input at its rate: left, right, key

    int currentOversamplingIndex = -1;
    // Per factor: one oversampler for the main signal and its dry copy together (a lane per
    // channel), one for the key.
    using OversamplerGroup = std::array<Drovak::LaneOversampler, Parameters::maxOversamplingIndex>;
    OversamplerGroup signalOversamplers, sideChainOversamplers;
    std::array<int, Parameters::maxOversamplingIndex> oversamplingLatencies {};

    std::unique_ptr<PeakFollower> peakFollowerInLeft, peakFollowerInRight, peakFollowerOutLeft, peakFollowerOutRight;
    RMSLevelDetector rmsInLeft, rmsInRight, rmsOutLeft, rmsOutRight;

    // Sums of squared samples over the pieces of the current host block, for the RMS windows.
    struct BlockSquares
    {
        double inLeft = 0.0, inRight = 0.0, outLeft = 0.0, outRight = 0.0;
    } blockSquares;

    juce::dsp::Gain<float> inputGainStage, outputGainStage, dryGainStage, wetGainStage;

    CachedParameter inputGainDb, outputGainDb, thresholdKnob, wetDryPercent, oversamplingIndex, autoGainOn,
        limiterOn, sideChainOn, sideChainGain, lowCutHz, sideChainHz, sideChainResonance;

    // Set by prepareToPlay: the chain's objects exist and the longest piece they can take.
    bool prepared = false;
    bool silentUntilPrepared = false; // only unusable rates were offered so far
    int maxPieceLength = 0;
    float compressorSampleRate = 44100.0f;
    double preparedSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevaneProcessor)
};
