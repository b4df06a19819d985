#include "SignalChain.h"

#include "OversamplerDesign.h"

#include <cmath>

namespace
{
constexpr float lowCutBypassHz = 21.0f; // at and below this the main signal is not filtered
constexpr float lowCutQ = 1.0f;
constexpr float lowCutMaxCornerShare = 0.45f; // of the rate: a high-pass at Nyquist is unstable
constexpr double gainRampSeconds = 0.02;
constexpr float ladderInitialCutoffHz = 200.0f; // juce::dsp::LadderFilter's own default

// A sample beyond +100 dBFS is no audio but a broken host or file. Taken at its word it would
// overflow the filters at one factor and not at another, come out as a burst far above full
// scale and duck the signal for a minute through the slow stage; a NaN or infinity would stay
// in every recursive filter for ever. Each enters as silence instead, at every factor alike.
// This is the chain's one recovery: with its input bounded and its gains limited by their
// parameters' ranges, no later stage can overflow.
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
} // namespace

SignalChain::SignalChain (Meters& metersToFeed) : meters (metersToFeed)
{
}

void SignalChain::prepare (double sampleRate, int maxPieceLength, int numChannels, int index)
{
    baseSampleRate = sampleRate;

    for (int k = 1; k <= Parameters::maxOversamplingIndex; ++k)
    {
        const auto slot = static_cast<size_t> (k - 1);
        for (auto* group : { &signalOversamplers, &keyOversamplers })
            oversamplingLatencies[slot] = static_cast<int> (OversamplerDesign::configure ((*group)[slot], k, maxPieceLength));
    }

    // The copies are sized here so that no block ever allocates.
    dryBuffer.setSize (juce::jmax (2, numChannels), maxPieceLength, false, false, true);
    keyBuffer.setSize (1, maxPieceLength, false, false, true);
    upsampled.setSize (3, maxPieceLength << Parameters::maxOversamplingIndex, false, false, true);

    compressor.reset();
    useOversampling (index);
    compressor.setSideChain (false);
    compressor.setMakeUp (0.0f);
    compressor.setGain (0.0f);

    lowCut.reset();
    lowCutCorner = -1.0f;
    keyPathStale = false;

    // From the filter's construction settings, as the first preparation finds them: preparing
    // alone would keep the cutoff and resonance the last audio glided to.
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (maxPieceLength), static_cast<juce::uint32> (numChannels) };
    sideChainFilter.setCutoffFrequencyHz (ladderInitialCutoffHz);
    sideChainFilter.setResonance (0.0f);
    sideChainFilter.prepare (spec);
    sideChainHzSet = ladderInitialCutoffHz;
    sideChainResonanceSet = 0.0f;

    // Each gain restarts from 0, so the first block after every preparation fades in.
    for (auto* gain : { &inputGain, &outputGain, &dryShare, &wetShare })
    {
        gain->reset (sampleRate, gainRampSeconds);
        gain->setCurrentAndTargetValue (0.0f);
    }
}

void SignalChain::reset()
{
    lowCut.reset();
    sideChainFilter.reset();
}

int SignalChain::getLatencySamples (int index) const
{
    return index <= 0 ? 0 : oversamplingLatencies[static_cast<size_t> (juce::jmin (index, Parameters::maxOversamplingIndex) - 1)];
}

// Runs the compressor at the rate of the chosen factor. Also called from the audio thread
// when the choice changes: it does not allocate.
void SignalChain::useOversampling (int index)
{
    oversamplingIndex = juce::jlimit (0, Parameters::maxOversamplingIndex, index);
    compressorSampleRate = static_cast<float> (baseSampleRate * (1 << oversamplingIndex));
    compressor.init (compressorSampleRate);
}

void SignalChain::process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings)
{
    const auto numSamples = buffer.getNumSamples();
    const auto stereo = buffer.getNumChannels() >= 2;

    replaceAbsurdSamples (buffer);

    if (settings.oversamplingIndex != oversamplingIndex)
        useOversampling (settings.oversamplingIndex);

    dryShare.setTargetValue (settings.dryShare);
    wetShare.setTargetValue (settings.wetShare);
    inputGain.setTargetValue (inputGainFromDb (settings.inputGainDb));
    outputGain.setTargetValue (outputGainFromDb (settings.outputGainDb));
    updateFilters (settings);

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;
    if (settings.lowCutHz > lowCutBypassHz)
        lowCut.process (left, right, numSamples);

    compressor.setThreshold (settings.thresholdDb);

    // The dry copy and the key carry the low-cut but not the input gain. Only the channels the
    // chain uses are copied, into room made for two: a host sending more channels than it
    // announced costs no allocation here.
    juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (0), left, numSamples);
    if (right != nullptr)
        juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (1), right, numSamples);
    makeKey (left, numSamples, settings);
    float* key = settings.sideChainOn ? keyBuffer.getWritePointer (0) : nullptr;

    applyInputGain (left, right, numSamples);
    meters.addInputSquares (left, right, numSamples);

    // The switches hold for the whole block.
    compressor.setLimiter (settings.limiterOn);
    compressor.setSideChain (settings.sideChainOn);

    if (oversamplingIndex == 0)
    {
        compress (left, right, key, numSamples, settings.sideChainGain);
    }
    else
    {
        const auto group = static_cast<size_t> (oversamplingIndex - 1);
        auto& signalOs = signalOversamplers[group];
        auto& keyOs = keyOversamplers[group];
        const auto upLength = numSamples * signalOs.getFactor();

        // Lanes: the main channels, then the dry copy's.
        auto* dryLeft = dryBuffer.getWritePointer (0);
        float* signals[] = { left, right, dryLeft, stereo ? dryBuffer.getWritePointer (1) : nullptr };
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
        }

        compress (upLeft, upRight, keyUp, upLength, settings.sideChainGain);

        signalOs.writeUpsampled (upLeft, upRight, upLength);
        signalOs.processDown (signals, numSignals, numSamples);
    }

    mixAndApplyOutputGain (left, right, numSamples);
    meters.followOutput (left, right, numSamples);
}

void SignalChain::applyInputGain (float* left, float* right, int numSamples)
{
    if (! inputGain.isSmoothing())
    {
        const auto g = inputGain.getTargetValue();
        juce::FloatVectorOperations::multiply (left, g, numSamples);
        if (right != nullptr)
            juce::FloatVectorOperations::multiply (right, g, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = inputGain.getNextValue();
        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }
}

// The wet signal and the dry copy in their shares, then the output gain: one pass, the same
// arithmetic per sample as three gain stages and a sum, ((wet × w) + (dry × d)) × out.
void SignalChain::mixAndApplyOutputGain (float* left, float* right, int numSamples)
{
    const float* dryLeft = dryBuffer.getReadPointer (0);
    const float* dryRight = right != nullptr ? dryBuffer.getReadPointer (1) : nullptr;

    if (! (wetShare.isSmoothing() || dryShare.isSmoothing() || outputGain.isSmoothing()))
    {
        const auto w = wetShare.getTargetValue();
        const auto d = dryShare.getTargetValue();
        const auto out = outputGain.getTargetValue();
        for (int i = 0; i < numSamples; ++i)
            left[i] = (left[i] * w + dryLeft[i] * d) * out;
        if (right != nullptr)
            for (int i = 0; i < numSamples; ++i)
                right[i] = (right[i] * w + dryRight[i] * d) * out;
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto w = wetShare.getNextValue();
        const auto d = dryShare.getNextValue();
        const auto out = outputGain.getNextValue();
        left[i] = (left[i] * w + dryLeft[i] * d) * out;
        if (right != nullptr)
            right[i] = (right[i] * w + dryRight[i] * d) * out;
    }
}

// Written into the existing coefficient object, and only when the corner moves: nothing is
// allocated. The ladder smooths its own changes.
void SignalChain::updateFilters (const ChainSettings& settings)
{
    const auto baseRate = static_cast<float> (baseSampleRate);
    const auto corner = juce::jmin (settings.lowCutHz, lowCutMaxCornerShare * baseRate);
    if (corner != lowCutCorner)
    {
        lowCutCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (baseRate, corner, lowCutQ);
        lowCut.setCoefficients (lowCutCoefficients.getRawCoefficients());
        lowCutCorner = corner;
    }

    if (settings.sideChainHz != sideChainHzSet)
    {
        sideChainFilter.setCutoffFrequencyHz (settings.sideChainHz);
        sideChainHzSet = settings.sideChainHz;
    }
    if (settings.sideChainResonance != sideChainResonanceSet)
    {
        sideChainFilter.setResonance (settings.sideChainResonance);
        sideChainResonanceSet = settings.sideChainResonance;
    }
}

// Only channel 0 becomes the key, filtered before its gain.
void SignalChain::makeKey (const float* left, int numSamples, const ChainSettings& settings)
{
    if (settings.sideChainOn && keyPathStale)
    {
        sideChainFilter.reset();
        for (auto& os : keyOversamplers)
            os.reset();
    }
    keyPathStale = ! settings.sideChainOn;

    if (! settings.sideChainOn)
        return;

    auto* key = keyBuffer.getWritePointer (0);
    juce::FloatVectorOperations::copy (key, left, numSamples);
    auto keyBlock = juce::dsp::AudioBlock<float> (&key, 1, static_cast<size_t> (numSamples));
    sideChainFilter.process (juce::dsp::ProcessContextReplacing<float> (keyBlock));
}

// Feeds the frames to the compressor, stepping the input peak meters on the way; right is null
// for a mono layout, key null while the side-chain is off (it is scaled in place).
void SignalChain::compress (float* left, float* right, float* key, int numFrames, float keyGain)
{
    if (numFrames == 0)
        return;

    meters.followInputPeaks (left, right, numFrames);

    if (key != nullptr)
        juce::FloatVectorOperations::multiply (key, keyGain, numFrames);

    compressor.processBlock (left, right, key, numFrames);
}
