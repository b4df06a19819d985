// brevane-render: processes an audio file through the plug-in's processor, offline.
#include "DemoSignal.h"
#include "OfflineRender.h"
#include "RenderOptions.h"
#include "StateBlob.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <unistd.h>
#endif

namespace
{
constexpr double demoSampleRate = 48000.0;
constexpr double progressAfterSeconds = 5.0; // shorter files finish before a bar helps
constexpr const char* demoThreshold = "18";   // the demo should be heard compressing

bool stderrIsTerminal()
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    return isatty (STDERR_FILENO) != 0;
#else
    return true;
#endif
}

int fail (const juce::String& message)
{
    std::cerr << "brevane-render: " << message << std::endl;
    return 1;
}

juce::String decibels (float gain)
{
    return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain), 2) + " dBFS" : juce::String ("-inf dBFS");
}

std::optional<juce::String> loadState (BrevaneProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile())
        return "state file not found: " + file.getFullPathName();
    if (! file.loadFileAsData (data) || data.isEmpty())
        return "cannot read state file " + file.getFullPathName();

    // The processor ignores what it cannot read; the user should hear about it instead.
    if (! StateBlob::isWellFormed (data.getData(), data.getSize()))
        return "not a Brevane state or preset: " + file.getFullPathName();

    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    return {};
}

// Writes next to the destination, then moves into place: a failed render leaves nothing behind.
std::optional<juce::String> writeAudio (const juce::File& destination, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    if (destination.isDirectory())
        return "output is a folder: " + destination.getFullPathName();

    const auto temp = destination.getSiblingFile ("." + destination.getFileName() + ".part");
    temp.deleteFile();

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream = temp.createOutputStream();
        if (stream == nullptr)
            return "cannot write " + destination.getFullPathName();

        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                             static_cast<unsigned int> (audio.getNumChannels()),
                                                                             bits, {}, 0));
        if (writer == nullptr)
        {
            stream.reset();
            temp.deleteFile();
            return "cannot create a WAV writer for " + destination.getFullPathName();
        }
        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
        {
            writer.reset();
            temp.deleteFile();
            return "writing " + destination.getFullPathName() + " failed";
        }
    }

    if (! temp.moveFileTo (destination))
    {
        temp.deleteFile();
        return "cannot move the result to " + destination.getFullPathName();
    }

    return {};
}

int run (const juce::StringArray& args)
{
    RenderOptions options;
    if (auto error = RenderOptions::parse (args, options))
        return fail (*error);

    if (options.showHelp)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    const bool demo = options.input == juce::File();
    juce::AudioBuffer<float> audio;
    double sampleRate = demoSampleRate;

    if (demo)
    {
        audio = makeDemoSignal (demoSampleRate);
    }
    else
    {
        if (! options.input.existsAsFile())
            return fail ("input file not found: " + options.input.getFullPathName());

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
        if (reader == nullptr)
            return fail ("cannot read " + options.input.getFullPathName() + " (supported: " + formats.getWildcardForAllFormats() + ")");

        if (reader->numChannels < 1 || reader->numChannels > 2)
            return fail ("input has " + juce::String (reader->numChannels) + " channels; Brevane processes mono or stereo");
        if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2 || reader->sampleRate <= 0.0)
            return fail ("input is too long or has no sample rate: " + options.input.getFullPathName());

        sampleRate = reader->sampleRate;
        audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
            return fail ("reading " + options.input.getFullPathName() + " failed");
    }

    auto output = options.output;
    if (output == juce::File())
        output = demo ? juce::File::getCurrentWorkingDirectory().getChildFile ("brevane-demo.wav")
                      : options.input.getSiblingFile (options.input.getFileNameWithoutExtension() + "-brevane.wav");

    if (! demo && output == options.input)
        return fail ("the output would overwrite the input: " + output.getFullPathName());

    BrevaneProcessor processor;

    if (options.state != juce::File())
        if (auto error = loadState (processor, options.state))
            return fail (*error);

    if (demo && options.state == juce::File())
        setParameterFromText (processor, Parameters::ID::threshold, demoThreshold);

    for (const auto& [id, value] : options.assignments)
        if (auto error = setParameterFromText (processor, id, value))
            return fail (*error);

    const bool showProgress = audio.getNumSamples() > progressAfterSeconds * sampleRate && stderrIsTerminal();
    int lastPercent = -1;
    const auto progress = [&] (double done)
    {
        const auto percent = static_cast<int> (done * 100.0);
        if (! showProgress || percent == lastPercent)
            return;
        lastPercent = percent;
        constexpr int width = 40;
        const auto filled = percent * width / 100;
        std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#') << std::string (static_cast<size_t> (width - filled), ' ')
                  << "] " << percent << "%" << std::flush;
    };

    const auto summary = renderOffline (processor, audio, sampleRate, options.blockSize, options.compensateLatency, progress);
    if (showProgress)
        std::cerr << std::endl;

    if (auto error = writeAudio (output, audio, sampleRate, options.bitsPerSample))
        return fail (*error);

    const auto seconds = audio.getNumSamples() / sampleRate;
    std::cout << (demo ? "demo signal" : options.input.getFileName()) << " -> " << output.getFullPathName() << "\n"
              << "  length:        " << audio.getNumSamples() << " samples, " << juce::String (seconds, 2) << " s at "
              << sampleRate << " Hz, " << audio.getNumChannels() << (audio.getNumChannels() == 1 ? " channel" : " channels") << "\n"
              << "  peak in:       " << decibels (summary.peakIn) << "\n"
              << "  peak out:      " << decibels (summary.peakOut) << "\n"
              << "  largest gain reduction: " << juce::String (-summary.largestGainReductionDb, 2) << " dB\n"
              << "  latency:       " << processor.getLatencySamples() << " samples"
              << (options.compensateLatency ? " (compensated)" : " (kept)") << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    return run (args);
}
