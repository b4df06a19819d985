#include "BrevaneProcessor.h"

#include "BrevaneEditor.h"

#include "ProcessorPresetManager.h"
#include "StateBlob.h"

#include <cmath>
#include <limits>

namespace
{
// Internal buffers hold pieces of this many samples at most, whatever the host announces
// (hosts have announced millions); longer blocks run in such pieces, and a host announcing a
// tiny size still gets pieces long enough to keep the per-piece cost small.
constexpr int minPieceLength = 64;
constexpr int maxPieceLengthLimit = 2048;

// The parameter tree's type, as the constructor names it. Restoring a state names the new tree
// with it rather than reading the current tree, which another thread may be replacing.
const char* const stateType = "Brevane";

// A rate the chain can be designed for.
bool isUsableRate (double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate >= 1.0;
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
        *this, *parameters, presets == PresetFolder::user ? ProcessorPresetManager::getDefaultPresetFolder() : juce::File(),
        stateLock);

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
    maxPieceLength = juce::jlimit (minPieceLength, maxPieceLengthLimit, samplesPerBlock);

    const auto index = ChainSettings::from (readParameters()).oversamplingIndex;
    chain.prepare (sampleRate, maxPieceLength, getTotalNumOutputChannels(), index);
    setLatencySamples (chain.getLatencySamples (index));
    meters.prepare (sampleRate, samplesPerBlock);

    prepared = true;
}

void BrevaneProcessor::releaseResources()
{
    chain.reset();
}

ParameterValues BrevaneProcessor::readParameters()
{
    ParameterValues v;
    v.sideChainGain = sideChainGain.read();
    v.sideChainHz = sideChainHz.read();
    v.sideChainQ = sideChainResonance.read();
    v.lowCutHz = lowCutHz.read();
    v.thresholdKnob = thresholdKnob.read();
    v.wetDryPercent = wetDryPercent.read();
    v.inputDb = inputGainDb.read();
    v.outputDb = outputGainDb.read();
    v.sideChainOn = sideChainOn.isOn();
    v.autoGainOn = autoGainOn.isOn();
    v.limiterOn = limiterOn.isOn();
    v.oversampling = oversamplingIndex.read();
    return v;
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

    const auto settings = ChainSettings::from (readParameters());
    // Notifies the host only when the value changes.
    setLatencySamples (chain.getLatencySamples (settings.oversamplingIndex));

    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= maxPieceLength)
    {
        chain.process (buffer, settings);
    }
    else
    {
        // A longer block runs in pieces that fit the prepared buffers. The referring buffer
        // keeps its channel pointers inline: no allocation.
        for (int start = 0; start < numSamples; start += maxPieceLength)
        {
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            juce::jmin (maxPieceLength, numSamples - start));
            chain.process (piece, settings);
        }
    }

    meters.endBlock (numSamples, buffer.getNumChannels() >= 2, chain.getGainReductionDb());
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

// Program 0 is "Default", the parameters' own defaults; the factory presets follow. A state a
// host restores is the state: the current program only says what was picked last.
int BrevaneProcessor::getNumPrograms() { return 1 + presetManager->getFactoryPresets().size(); }
int BrevaneProcessor::getCurrentProgram() { return currentProgram; }

void BrevaneProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    currentProgram = index;
    if (index > 0)
        presetManager->loadFactoryPreset (index - 1);
    else
        loadDefaultSettings();

    // JUCE's VST3 wrapper then tells the host to read the parameters again.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void BrevaneProcessor::loadDefaultSettings()
{
    juce::ValueTree defaults (stateType);
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            defaults.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID },
                                                              { "value", ranged->convertFrom0to1 (ranged->getDefaultValue()) } }),
                                  nullptr);
    defaults.setProperty (presetManager->currentPresetId, "Default", nullptr);
    defaults.setProperty (presetManager->modifiedFlagId, false, nullptr);

    juce::MemoryOutputStream encoded;
    defaults.writeToStream (encoded);
    setStateInformation (encoded.getData(), static_cast<int> (encoded.getDataSize()));
}

const juce::String BrevaneProcessor::getProgramName (int index)
{
    if (index == 0)
        return "Default";
    return juce::isPositiveAndBelow (index, getNumPrograms()) ? presetManager->getFactoryPresets().getName (index - 1) : juce::String();
}

void BrevaneProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void BrevaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState first writes every parameter's current value into the tree: the tree itself
    // learns of changes only on a timer, and a host may save right after a change. The lock
    // keeps out the preset manager's writes, which copyState's own lock does not.
    const juce::ScopedLock lock (stateLock);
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
    // while it restores on another; and under the state lock, which the preset manager's
    // writes take.
    const juce::ScopedLock lock (stateLock);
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
