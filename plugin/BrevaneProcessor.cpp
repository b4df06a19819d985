#include "BrevaneProcessor.h"

#include "BrevaneEditor.h"

#include "OversamplerDesign.h"
#include "ProcessorPresetManager.h"
#include "StateBlob.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float lowCutBypassHz = 21.0f; // at and below this the main signal is not filtered
constexpr float lowCutQ = 1.0f;
constexpr float lowCutMaxCornerShare = 0.45f; // of the rate: a high-pass at Nyquist is unstable
constexpr double gainRampSeconds = 0.02;
constexpr float ladderInitialCutoffHz = 200.0f; // juce::dsp::LadderFilter's own default

// The parameter tree's type, as the constructor names it. Restoring a state names the new tree
// with it rather than reading the current tree, which another thread may be replacing.
const char* const stateType = "Brevane";

// Internal buffers hold pieces of this many samples at most, whatever the host announces
// (hosts have announced millions); longer blocks run in such pieces, and a host announcing a
// tiny size still gets pieces long enough to keep the per-piece cost small.
constexpr int minPieceLength = 64;
constexpr int maxPieceLengthLimit = 2048;

// A sample beyond +100 dBFS is no audio but a broken host or file. Taken at its word it would
// overflow the filters at one factor and not at another, come out as a burst far above full
// scale and duck the signal for a minute through the slow stage; a NaN or infinity would stay
// in every recursive filter for ever. Each enters as silence instead, at every factor alike.
constexpr float absurdLevel = 1.0e5f;

void replaceAbsurdSamples (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = std::abs (samples[i]) <= absurdLevel ? samples[i] : 0.0f; // NaN fails the test too
    }
}

// A rate the chain can be designed for.
bool isUsableRate (double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate >= 1.0;
}

int factorOf (int oversamplingIndex)
{
    return 1 << oversamplingIndex;
}

// Sets every NaN or infinity among the samples to 0; true when there was one.
bool clearNonFinite (float* samples, int numSamples)
{
    bool found = false;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto finite = samples[i] - samples[i] == 0.0f;
        found = found || ! finite;
        samples[i] = finite ? samples[i] : 0.0f;
    }
    return found;
}

// The key filter's saturation looks its input up in a table: a NaN (a low-cut that overflowed)
// would index it out of range. Non-finite samples become silence and the level is held within
// +120 dBFS, which no real key reaches and which leaves the detector beyond any threshold.
void limitKey (float* key, int numSamples)
{
    constexpr float limit = 1.0e6f;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = key[i] - key[i] == 0.0f ? key[i] : 0.0f;
        key[i] = x > limit ? limit : (x < -limit ? -limit : x);
    }
}

// In double precision, in four running sums so that the additions need not wait for each other.
double sumOfSquares (const float* samples, int numSamples)
{
    double sums[4] = {};
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] += static_cast<double> (samples[i + k]) * static_cast<double> (samples[i + k]);
    for (; i < numSamples; ++i)
        sums[0] += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}
} // namespace

BrevaneProcessor::BrevaneProcessor (PresetFolder presets)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      oversamplingChoices ({ "1x", "2x", "4x", "8x" })
{
    parameters = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "Brevane", generateLayout());
    presetManager = std::make_unique<ProcessorPresetManager> (
        *this, *parameters, presets == PresetFolder::user ? ProcessorPresetManager::getDefaultPresetFolder() : juce::File());

    auto& p = *parameters;
    inputGainDb.attach (p, Parameters::ID::inputGain);
    outputGainDb.attach (p, Parameters::ID::outputGain);
    thresholdKnob.attach (p, Parameters::ID::threshold);
    wetDryPercent.attach (p, Parameters::ID::wetDry);
    oversamplingIndex.attach (p, Parameters::ID::oversampling);
    autoGainOn.attach (p, Parameters::ID::autoGainOn);
    limiterOn.attach (p, Parameters::ID::limiterOn);
    sideChainOn.attach (p, Parameters::ID::sideChainOn);
    sideChainGain.attach (p, Parameters::ID::sideChainGain);
    lowCutHz.attach (p, Parameters::ID::lowCutFreq);
    sideChainHz.attach (p, Parameters::ID::sideChainFreq);
    sideChainResonance.attach (p, Parameters::ID::sideChainQ);
}

BrevaneProcessor::~BrevaneProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout BrevaneProcessor::generateLayout()
{
    return Parameters::createLayout (oversamplingChoices);
}

const juce::String BrevaneProcessor::getName() const { return "Brevane"; }

//==============================================================================
void BrevaneProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A NaN, negative or zero rate would leave NaN coefficients in every filter and stage: it
    // is ignored, and the last good preparation stays. Without one the output is silence.
    if (! isUsableRate (sampleRate))
    {
        silentUntilPrepared = ! prepared;
        return;
    }

    silentUntilPrepared = false;
    const auto numChannels = getTotalNumOutputChannels();

    maxPieceLength = juce::jlimit (minPieceLength, maxPieceLengthLimit, samplesPerBlock);

    preparedSampleRate = sampleRate;
    currentOversamplingIndex = static_cast<int> (oversamplingIndex.read());

    for (int k = 1; k <= Parameters::maxOversamplingIndex; ++k)
    {
        const auto slot = static_cast<size_t> (k - 1);
        for (auto* group : { &signalOversamplers, &sideChainOversamplers })
            oversamplingLatencies[slot] = static_cast<int> (OversamplerDesign::configure ((*group)[slot], k, maxPieceLength));
    }

    // The copies are sized here so that no block ever allocates.
    dryBuffer.setSize (numChannels, maxPieceLength, false, false, true);
    sideChainBuffer.setSize (1, maxPieceLength, false, false, true);
    upsampled.setSize (3, maxPieceLength << Parameters::maxOversamplingIndex, false, false, true);

    // Every preparation starts clean: nothing processed before leaves a trace.
    compressor.reset();
    const auto index = currentOversamplingIndex;
    currentOversamplingIndex = -1;
    applyOversamplingIndex (index, sampleRate);
    currentOversamplingIndex = index;

    lowCut.reset();
    lowCutCorner = -1.0f;
    keyPathStale = false;

    compressor.setSideChain (false);
    compressor.setMakeUp (0.0f);
    compressor.setGain (0.0f);

    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (maxPieceLength), static_cast<juce::uint32> (numChannels) };
    // From the filter's construction settings, as the first preparation finds them: preparing
    // alone would keep the cutoff and resonance the last audio glided to.
    sideChainFilter.setCutoffFrequencyHz (ladderInitialCutoffHz);
    sideChainFilter.setResonance (0.0f);
    sideChainFilter.prepare (spec);

    // Each gain restarts from 0, so the first block after every preparation fades in.
    for (auto* gain : { &inputGainStage, &outputGainStage, &dryGainStage, &wetGainStage })
    {
        gain->setGainLinear (0.0f);
        gain->prepare (spec);
        gain->setRampDurationSeconds (gainRampSeconds);
    }

    for (auto* rms : { &rmsInLeft, &rmsInRight, &rmsOutLeft, &rmsOutRight })
        rms->initialize (static_cast<float> (sampleRate), static_cast<float> (samplesPerBlock), 0);

    if (peakFollowerInLeft == nullptr)
    {
        for (auto* follower : { &peakFollowerInLeft, &peakFollowerInRight, &peakFollowerOutLeft, &peakFollowerOutRight })
            *follower = std::make_unique<PeakFollower> (static_cast<float> (sampleRate));
    }
    else
    {
        for (auto* follower : { &peakFollowerInLeft, &peakFollowerInRight, &peakFollowerOutLeft, &peakFollowerOutRight })
            (*follower)->prepare (static_cast<float> (sampleRate));
    }

    prepared = true;
}

// Reports the latency of the chosen factor and runs the compressor at the matching rate.
// Also called from the audio thread when the choice changes: neither step allocates.
void BrevaneProcessor::applyOversamplingIndex (int index, double baseSampleRate)
{
    if (index < 0 || index > Parameters::maxOversamplingIndex)
        return;

    setLatencySamples (index == 0 ? 0 : oversamplingLatencies[static_cast<size_t> (index - 1)]);

    compressorSampleRate = static_cast<float> (baseSampleRate * factorOf (index));
    compressor.init (compressorSampleRate);
    currentOversamplingIndex = index;
}

void BrevaneProcessor::releaseResources()
{
    lowCut.reset();
    sideChainFilter.reset();
}

//==============================================================================
void BrevaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    if (silentUntilPrepared)
    {
        buffer.clear();
        return;
    }

    // Before the first preparation nothing of the chain exists: the audio passes unchanged.
    if (! prepared || buffer.getNumChannels() == 0)
        return;

    // The RMS windows take one entry per host block, however many pieces it runs in.
    blockSquares = {};

    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= maxPieceLength)
    {
        processPiece (buffer);
    }
    else
    {
        // A longer block runs in pieces that fit the prepared buffers. The referring buffer
        // keeps its channel pointers inline: no allocation.
        for (int start = 0; start < numSamples; start += maxPieceLength)
        {
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            juce::jmin (maxPieceLength, numSamples - start));
            processPiece (piece);
        }
    }

    const auto stereo = buffer.getNumChannels() >= 2;
    publishRms (numSamples, stereo, blockSquares.inLeft, blockSquares.inRight, rmsInLeft, rmsInRight, levelInLeft, levelInRight);
    publishRms (numSamples, stereo, blockSquares.outLeft, blockSquares.outRight, rmsOutLeft, rmsOutRight, levelOutLeft, levelOutRight);
    publishNeedle();
}

void BrevaneProcessor::processPiece (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    const auto stereo = numChannels >= 2;

    replaceAbsurdSamples (buffer);

    const auto index = juce::jlimit (0, Parameters::maxOversamplingIndex, static_cast<int> (oversamplingIndex.read()));
    if (index != currentOversamplingIndex)
        applyOversamplingIndex (index, preparedSampleRate);

    const auto keyGain = sideChainGain.read();
    const auto lowCutFrequency = lowCutHz.read();
    const auto dryShare = wetDryPercent.read() / 100.0f;
    const auto inputDb = inputGainDb.read();
    const auto outputDb = outputGainDb.read();
    const auto thresholdDb = -thresholdKnob.read() - inputDb;
    const auto keyOn = sideChainOn.isOn();
    const auto limiter = limiterOn.isOn();

    dryGainStage.setGainLinear (dryShare);
    wetGainStage.setGainLinear (1.0f - dryShare);
    inputGainStage.setGainDecibels (inputDb);
    // Auto make-up gives back a sixth of the threshold's depth.
    outputGainStage.setGainDecibels (autoGainOn.isOn() ? outputDb + (-thresholdDb) / 6.0f : outputDb);

    // Written into the existing coefficient object, and only when the corner moves: nothing is
    // allocated.
    const auto baseRate = static_cast<float> (preparedSampleRate);
    const auto corner = juce::jmin (lowCutFrequency, lowCutMaxCornerShare * baseRate);
    if (corner != lowCutCorner)
    {
        lowCutCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (baseRate, corner, lowCutQ);
        lowCut.setCoefficients (lowCutCoefficients.getRawCoefficients());
        lowCutCorner = corner;
    }

    sideChainFilter.setCutoffFrequencyHz (sideChainHz.read());
    sideChainFilter.setResonance (sideChainResonance.read());

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;
    if (lowCutFrequency > lowCutBypassHz)
        lowCut.process (left, right, numSamples);

    compressor.setThreshold (thresholdDb);

    dryBuffer.makeCopyOf (buffer, true);

    if (keyOn && keyPathStale)
    {
        sideChainFilter.reset();
        for (auto& os : sideChainOversamplers)
            os.reset();
    }
    keyPathStale = ! keyOn;

    // Only channel 0 becomes the key, filtered before its gain.
    float* key = nullptr;
    if (keyOn)
    {
        key = sideChainBuffer.getWritePointer (0);
        juce::FloatVectorOperations::copy (key, left, numSamples);
        limitKey (key, numSamples);
        auto keyBlock = juce::dsp::AudioBlock<float> (&key, 1, static_cast<size_t> (numSamples));
        sideChainFilter.process (juce::dsp::ProcessContextReplacing<float> (keyBlock));
    }

    juce::dsp::AudioBlock<float> mainBlock (buffer);
    inputGainStage.process (juce::dsp::ProcessContextReplacing<float> (mainBlock));

    addSquares (buffer, blockSquares.inLeft, blockSquares.inRight);

    // The switches hold for the whole block.
    compressor.setLimiter (limiter);
    compressor.setSideChain (keyOn);

    auto* dryLeft = dryBuffer.getWritePointer (0);
    auto* dryRight = stereo ? dryBuffer.getWritePointer (1) : nullptr;
    if (currentOversamplingIndex == 0)
    {
        if (key != nullptr)
            recoverKeyPath (key, numSamples, nullptr);
        compressFrames (left, right, key, numSamples, keyGain);
    }
    else
    {
        const auto group = static_cast<size_t> (currentOversamplingIndex - 1);
        auto& signalOs = signalOversamplers[group];
        auto& keyOs = sideChainOversamplers[group];
        const auto upLength = numSamples * signalOs.getFactor();

        // Lanes: the main channels, then the dry copy's.
        float* signals[] = { left, right, dryLeft, dryRight };
        if (! stereo)
            signals[1] = dryLeft;
        const auto numSignals = stereo ? 4 : 2;

        signalOs.processUp (signals, numSignals, numSamples);
        auto* upLeft = upsampled.getWritePointer (0);
        auto* upRight = stereo ? upsampled.getWritePointer (1) : nullptr;
        signalOs.readUpsampled (upLeft, upRight, upLength);

        float* keyUp = nullptr;
        if (key != nullptr)
        {
            keyOs.processUp (&key, 1, numSamples);
            keyUp = upsampled.getWritePointer (2);
            keyOs.readUpsampled (keyUp, nullptr, upLength);
            recoverKeyPath (keyUp, upLength, &keyOs);
        }

        compressFrames (upLeft, upRight, keyUp, upLength, keyGain);

        signalOs.writeUpsampled (upLeft, upRight, upLength);
        signalOs.processDown (signals, numSignals, numSamples);
    }

    juce::dsp::AudioBlock<float> dryBlock (dryBuffer);
    dryGainStage.process (juce::dsp::ProcessContextReplacing<float> (dryBlock));
    wetGainStage.process (juce::dsp::ProcessContextReplacing<float> (mainBlock));

    const auto mixLength = juce::jmin (numSamples, dryBuffer.getNumSamples());
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.addFrom (channel, 0, dryBuffer, channel, 0, mixLength);

    outputGainStage.process (juce::dsp::ProcessContextReplacing<float> (mainBlock));

    recoverMainPath (buffer);

    if (numSamples > 0)
    {
        const auto* outRight = right != nullptr ? right : left;
        float peakLeft = 0.0f, peakRight = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            peakLeft = peakFollowerOutLeft->process (std::abs (left[i]));
            peakRight = peakFollowerOutRight->process (std::abs (outRight[i]));
        }
        levelOutLeft.peak.store (peakLeft);
        levelOutRight.peak.store (peakRight);
    }

    addSquares (buffer, blockSquares.outLeft, blockSquares.outRight);
}

// A sample beyond the float range overflows the recursive filters it meets to infinity, and
// their state would stay NaN for ever. Every such state shows in the output of the same
// piece: then the low-cut and the oversamplers start again from silence and the non-finite
// samples leave as silence.
void BrevaneProcessor::recoverMainPath (juce::AudioBuffer<float>& buffer)
{
    bool found = false;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        found = clearNonFinite (buffer.getWritePointer (channel), buffer.getNumSamples()) || found;

    if (! found)
        return;

    lowCut.reset();
    for (auto& os : signalOversamplers)
        os.reset();
}

// The key never reaches the output: a non-finite key would only freeze the compressor's
// envelopes. Its filter and oversampler start again from silence instead.
void BrevaneProcessor::recoverKeyPath (float* key, int numSamples, Drovak::LaneOversampler* keyOversampler)
{
    if (! clearNonFinite (key, numSamples))
        return;

    sideChainFilter.reset();
    if (keyOversampler != nullptr)
        keyOversampler->reset();
}

// Feeds the frames to the compressor, stepping the input peak followers on the way; right is
// null for a mono layout, key null while the side-chain is off (it is scaled in place). The
// peaks are published once at the end: readers poll far slower than one block.
void BrevaneProcessor::compressFrames (float* left, float* right, float* key, int numFrames, float keyGain)
{
    if (numFrames == 0)
        return;

    auto& followLeft = *peakFollowerInLeft;
    auto& followRight = *peakFollowerInRight;
    const auto* rightOrLeft = right != nullptr ? right : left;
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (int i = 0; i < numFrames; ++i)
    {
        peakLeft = followLeft.process (std::abs (left[i]));
        peakRight = followRight.process (std::abs (rightOrLeft[i]));
    }
    levelInLeft.peak.store (peakLeft);
    levelInRight.peak.store (peakRight);

    if (key != nullptr)
        juce::FloatVectorOperations::multiply (key, keyGain, numFrames);

    compressor.processBlock (left, right, key, numFrames);
}

void BrevaneProcessor::addSquares (const juce::AudioBuffer<float>& buffer, double& left, double& right)
{
    const auto n = buffer.getNumSamples();
    left += sumOfSquares (buffer.getReadPointer (0), n);
    if (buffer.getNumChannels() >= 2)
        right += sumOfSquares (buffer.getReadPointer (1), n);
}

// The block's RMS is taken in single precision from the double sum of squares, then squared
// again for the window, as JUCE's getRMSLevel and the window always did.
void BrevaneProcessor::publishRms (int numSamples, bool stereo, double squaresLeft, double squaresRight,
                                   RMSLevelDetector& left, RMSLevelDetector& right, Level& leftLevel, Level& rightLevel)
{
    const auto rmsOf = [numSamples] (double squares)
    {
        return numSamples > 0 ? static_cast<float> (std::sqrt (squares / numSamples)) : 0.0f;
    };

    const auto rmsLeft = rmsOf (squaresLeft);
    left.push (rmsLeft * rmsLeft);
    leftLevel.rms.store (left.getLevel());

    // A mono layout leaves the right window empty.
    if (stereo)
    {
        const auto rmsRight = rmsOf (squaresRight);
        right.push (rmsRight * rmsRight);
    }
    rightLevel.rms.store (right.getLevel());
}

float BrevaneProcessor::gainReductionToNeedle (float gainReductionDb)
{
    // A fifth-order fit of the meter's ballistics-free scale: linear gain to needle travel.
    const double g = std::pow (10.0, static_cast<double> (gainReductionDb) / 20.0);
    const double p = 0.000265126 + 0.3941142 * g + 1.47376 * (g * g) - 2.784559 * std::pow (g, 3.0)
                     + 3.744436 * std::pow (g, 4.0) - 1.828593 * std::pow (g, 5.0);
    const auto v = static_cast<float> (p);
    return v < 0.0f ? 0.0f : juce::jmin (v, 1.0f);
}

void BrevaneProcessor::publishNeedle()
{
    gainReductionNeedle.store (gainReductionToNeedle (compressor.getGainReduction()));
}

//==============================================================================
double BrevaneProcessor::getTailLengthSeconds() const { return 0.0; }
bool BrevaneProcessor::acceptsMidi() const { return false; }
bool BrevaneProcessor::producesMidi() const { return false; }
bool BrevaneProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* BrevaneProcessor::createEditor()
{
    return new BrevaneEditor (*this);
}

bool BrevaneProcessor::hasEditor() const { return true; }

int BrevaneProcessor::getNumPrograms() { return 1; }
int BrevaneProcessor::getCurrentProgram() { return 0; }
void BrevaneProcessor::setCurrentProgram (int) {}
// Hosts list the one program by name; an unnamed one shows as an empty entry.
const juce::String BrevaneProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void BrevaneProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void BrevaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState first writes every parameter's current value into the tree: the tree itself
    // learns of changes only on a timer, and a host may save right after a change.
    juce::MemoryOutputStream stream (destData, false);
    parameters->copyState().writeToStream (stream);
}

void BrevaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Damaged, foreign or oversized bytes give an invalid tree and change nothing. Only what a
    // state defines is kept, so no bloat in a blob is ever saved again.
    juce::StringArray parameterIds;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameterIds.add (ranged->paramID);

    auto tree = StateBlob::readParameters (data, sizeInBytes, stateType,
                                           { presetManager->currentPresetId.toString(), presetManager->modifiedFlagId.toString() },
                                           parameterIds);
    if (! tree.isValid())
        return;

    // A value that is no finite float (NaN, infinity, 1e300, a text like "nan") would reach the
    // audio thread as NaN or infinity: that parameter keeps the value it has.
    for (auto child : tree)
    {
        const auto value = static_cast<double> (child.getProperty ("value"));
        if (! child.hasProperty ("value") || (std::isfinite (value) && std::abs (value) <= std::numeric_limits<float>::max()))
            continue;

        if (auto* parameter = parameters->getParameter (child.getProperty ("id").toString()))
            child.setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        else
            child.removeProperty ("value", nullptr);
    }

    // Under the parameter tree's own lock, as copyState takes it: a host may save on one thread
    // while it restores on another.
    parameters->replaceState (tree);
}

bool BrevaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrevaneProcessor();
}
