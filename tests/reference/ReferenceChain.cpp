/*
 * Builds the chain the processor is measured against: an optional low cut, input gain, a filtered
 * copy of the left channel as key, the compressor in double precision at the oversampled rate,
 * then a dry and wet blend and an output gain. process cuts each block into pieces no longer than
 * the prepared size, and processPiece runs every stage on one piece in that order. Settings are
 * read again for each piece, so gains ramp and filter coefficients follow them. With oversampling,
 * the dry copy goes up and down through its own oversampler before it rejoins the main signal.
 */
#include "ReferenceChain.h"

namespace
{
// Cutoffs at or below this leave the low cut out of the path entirely.
constexpr float lowCutBypassHz = 21.0f;
constexpr float lowCutQ = 1.0f;
constexpr double gainRampSeconds = 0.02;

// x - x is zero only for finite x, while NaN and infinities give NaN, so those samples become 0
// before they reach the filters or the compressor's state.
void replaceNonFiniteSamples (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = (samples[i] - samples[i] == 0.0f) ? samples[i] : 0.0f;
    }
}
} // namespace

// The 44100 Hz, 20 Hz coefficients never shape audio, because processPiece overwrites them at the
// real rate before each use.
ReferenceChain::ReferenceChain (const Settings& settingsToUse, double rate, int blockSize, int numChannels)
    : settings (settingsToUse),
      sampleRate (rate),
      maxPieceLength (juce::jmax (1, blockSize)),
      lowCutLeft (juce::dsp::IIR::Coefficients<float>::makeHighPass (44100.0, 20.0f, lowCutQ)),
      lowCutRight (juce::dsp::IIR::Coefficients<float>::makeHighPass (44100.0, 20.0f, lowCutQ))
{
    const auto factor = settings.oversamplingIndex;
    if (factor > 0)
    {
        // All three oversamplers share one factor, and each is sized for the largest piece after
        // up-sampling, e.g. 256 << 2 = 1024 frames.
        for (auto* os : { &mainOversampler, &sideChainOversampler, &dryOversampler })
        {
            *os = std::make_unique<juce::dsp::Oversampling<float>> (static_cast<size_t> (numChannels), static_cast<size_t> (factor),
                                                                   juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            (*os)->initProcessing (static_cast<size_t> (maxPieceLength << factor));
        }
        // Only the main oversampler's latency is reported.
        latency = static_cast<int> (mainOversampler->getLatencyInSamples());
    }

    dryBuffer.setSize (numChannels, maxPieceLength, false, false, true);
    sideChainBuffer.setSize (numChannels, maxPieceLength, false, false, true);

    // The compressor runs at the oversampled rate: 48000 Hz at factor 2 gives 192000 Hz.
    compressor.init (static_cast<float> (rate * (1 << factor)));
    compressor.setSideChain (false);
    compressor.setMakeUp (0.0);
    compressor.setGain (0.0);

    const juce::dsp::ProcessSpec spec { rate, static_cast<juce::uint32> (maxPieceLength), static_cast<juce::uint32> (numChannels) };
    sideChainFilter.prepare (spec);
    for (auto* gain : { &inputGainStage, &outputGainStage, &dryGainStage, &wetGainStage })
    {
        // Each gain is zero when prepared, so the first piece glides from silence to its target
        // over the ramp time.
        gain->setGainLinear (0.0f);
        gain->prepare (spec);
        gain->setRampDurationSeconds (gainRampSeconds);
    }
}

void ReferenceChain::process (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= maxPieceLength)
    {
        processPiece (buffer);
        return;
    }

    // Longer blocks are cut into views of at most maxPieceLength frames, so the prepared buffers
    // and oversamplers are never outgrown.
    for (int start = 0; start < numSamples; start += maxPieceLength)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (maxPieceLength, numSamples - start));
        processPiece (piece);
    }
}

void ReferenceChain::processPiece (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    const auto stereo = numChannels >= 2;

    replaceNonFiniteSamples (buffer);

    // The percentage sets the dry share and the wet path gets the rest: at 15 the mix is 0.15 dry
    // and 0.85 wet.
    const auto dryShare = settings.wetDryPercent / 100.0f;
    // Example: knob 18 and input +2 dB give a threshold of -20 dB; with auto gain the output gains
    // 20 / 6 ≈ 3.3 dB on top of its own -1 dB.
    const auto thresholdDb = -settings.thresholdKnob - settings.inputDb;
    dryGainStage.setGainLinear (dryShare);
    wetGainStage.setGainLinear (1.0f - dryShare);
    inputGainStage.setGainDecibels (settings.inputDb);
    outputGainStage.setGainDecibels (settings.autoGainOn ? settings.outputDb + (-thresholdDb) / 6.0f : settings.outputDb);

    const auto lowCut = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (static_cast<float> (sampleRate), settings.lowCutHz, lowCutQ);
    *lowCutLeft.coefficients = lowCut;
    *lowCutRight.coefficients = lowCut;

    sideChainFilter.setCutoffFrequencyHz (settings.sideChainHz);
    sideChainFilter.setResonance (settings.sideChainQ);

    if (numSamples > 0 && settings.lowCutHz > lowCutBypassHz)
    {
        auto* left = buffer.getWritePointer (0);
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = lowCutLeft.processSample (left[i]);
            if (stereo)
                buffer.getWritePointer (1)[i] = lowCutRight.processSample (buffer.getWritePointer (1)[i]);
        }
    }

    compressor.setThreshold (static_cast<double> (thresholdDb));
    // Both copies are taken after the low cut and before the input gain, so neither the dry path
    // nor the key sees the input gain.
    dryBuffer.makeCopyOf (buffer, true);
    sideChainBuffer.makeCopyOf (buffer, true);

    juce::dsp::AudioBlock<float> mainBlock (buffer);
    inputGainStage.process (juce::dsp::ProcessContextReplacing<float> (mainBlock));

    // Only the left channel is filtered and serves as key for both channels.
    auto keyBlock = juce::dsp::AudioBlock<float> (sideChainBuffer).getSingleChannelBlock (0);
    sideChainFilter.process (juce::dsp::ProcessContextReplacing<float> (keyBlock));

    compressor.setLimiter (settings.limiterOn);
    compressor.setSideChain (settings.sideChainOn);

    const auto compressFrames = [this] (juce::dsp::AudioBlock<float> main, const float* key)
    {
        auto* left = main.getChannelPointer (0);
        for (size_t i = 0; i < main.getNumSamples(); ++i)
        {
            // With the side chain off the key is zero.
            const auto keySample = static_cast<double> (settings.sideChainOn ? key[i] * settings.sideChainGain : 0.0f);
            double l = left[i];
            if (main.getNumChannels() >= 2)
            {
                auto& right = main.getChannelPointer (1)[i];
                double r = right;
                compressor.processStereo (l, r, keySample);
                right = static_cast<float> (r);
            }
            else
            {
                compressor.processMono (l, keySample);
            }
            left[i] = static_cast<float> (l);
        }
    };

    juce::dsp::AudioBlock<float> dryBlock (dryBuffer);
    if (settings.oversamplingIndex == 0)
    {
        compressFrames (mainBlock, sideChainBuffer.getReadPointer (0));
    }
    else
    {
        // The dry copy is only sampled up and down, never compressed, so it meets the main signal
        // after passing the same kind of filters.
        dryOversampler->processSamplesUp (dryBlock);
        auto keyUp = sideChainOversampler->processSamplesUp (keyBlock);
        auto mainUp = mainOversampler->processSamplesUp (mainBlock);
        compressFrames (mainUp, keyUp.getChannelPointer (0));
        mainOversampler->processSamplesDown (mainBlock);
        dryOversampler->processSamplesDown (dryBlock);
    }

    dryGainStage.process (juce::dsp::ProcessContextReplacing<float> (dryBlock));
    wetGainStage.process (juce::dsp::ProcessContextReplacing<float> (mainBlock));
    // The piece's own length bounds the sum, because makeCopyOf resized dryBuffer to it.
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.addFrom (channel, 0, dryBuffer, channel, 0, juce::jmin (numSamples, dryBuffer.getNumSamples()));

    // The output gain follows the mix, so it scales dry and wet alike.
    outputGainStage.process (juce::dsp::ProcessContextReplacing<float> (mainBlock));
}
