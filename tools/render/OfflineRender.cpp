#include "OfflineRender.h"

#include <cmath>
#include <cstdlib>

std::optional<juce::String> setParameterFromText (BrevaneProcessor& processor, const juce::String& id, const juce::String& text)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    if (parameter == nullptr)
        return "unknown parameter ID '" + id + "'";

    const auto& range = processor.getValueTreeState().getParameterRange (id);
    const auto lower = text.toLowerCase();
    float value = 0.0f;

    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr && (lower == "on" || lower == "off" || lower == "true" || lower == "false"))
    {
        value = (lower == "on" || lower == "true") ? 1.0f : 0.0f;
    }
    else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter); choice != nullptr && choice->choices.contains (text))
    {
        value = static_cast<float> (choice->choices.indexOf (text));
    }
    else
    {
        const auto number = text.trim().toStdString();
        char* end = nullptr;
        const double parsed = number.empty() ? 0.0 : std::strtod (number.c_str(), &end);
        if (number.empty() || end != number.c_str() + number.size())
            return "'" + text + "' is not a value for " + id;
        value = static_cast<float> (parsed);
        if (! std::isfinite (parsed) || value < range.start || value > range.end)
            return "value " + text + " for " + id + " is outside " + juce::String (range.start) + " to " + juce::String (range.end);
    }

    parameter->setValueNotifyingHost (range.convertTo0to1 (value));
    return {};
}

RenderSummary renderOffline (BrevaneProcessor& processor, juce::AudioBuffer<float>& audio, double sampleRate,
                             int blockSize, bool compensateLatency, const std::function<void (double)>& progress)
{
    const auto channels = audio.getNumChannels();
    const auto length = audio.getNumSamples();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    RenderSummary summary;
    summary.latencySamples = compensateLatency ? processor.getLatencySamples() : 0;
    for (int c = 0; c < channels; ++c)
        summary.peakIn = juce::jmax (summary.peakIn, audio.getMagnitude (c, 0, length));

    // The input followed by as many silent samples as the latency, so the whole signal comes out.
    const auto total = length + summary.latencySamples;
    juce::AudioBuffer<float> work (channels, total);
    work.clear();
    for (int c = 0; c < channels; ++c)
        work.copyFrom (c, 0, audio, c, 0, length);

    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, total - start);
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), channels, start, n);
        processor.processBlock (block, midi);
        summary.largestGainReductionDb = juce::jmin (summary.largestGainReductionDb, processor.getGainReductionDb());

        if (progress)
            progress (static_cast<double> (start + n) / static_cast<double> (total));
    }

    processor.releaseResources();

    for (int c = 0; c < channels; ++c)
    {
        audio.copyFrom (c, 0, work, c, summary.latencySamples, length);
        summary.peakOut = juce::jmax (summary.peakOut, audio.getMagnitude (c, 0, length));
    }

    return summary;
}
