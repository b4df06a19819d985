// brevane-render: processes an audio file through the plug-in's processor, offline.
#include "DemoSignal.h"
#include "FileIdentity.h"
#include "OfflineRender.h"
#include "OutputFile.h"
#include "OutputFormat.h"
#include "ParameterText.h"
#include "RenderOptions.h"
#include "SoundFileReader.h"
#include "SoundFileWriter.h"
#include "StateBlob.h"
#include "StateFile.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <csignal>
#include <exception>
#include <iostream>

#include <unistd.h>

namespace
{
constexpr double demoSampleRate = 48000.0;
constexpr double progressAfterSeconds = 5.0; // shorter files finish before a bar helps
constexpr const char* demoThreshold = "18";   // the demo should be heard compressing

volatile std::sig_atomic_t interrupted = 0;

// Ctrl-C stops the render between blocks, so that the temporary file is removed on the way out.
void stopOnSignals()
{
    struct sigaction action {};
    action.sa_handler = [] (int) { interrupted = 1; };
    sigemptyset (&action.sa_mask);
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signalNumber, &action, nullptr);
}

int fail (const juce::String& message)
{
    std::cerr << "brevane-render: " << message << std::endl;
    return 1;
}

void warn (const juce::String& message)
{
    std::cerr << "brevane-render: warning: " << message << std::endl;
}

juce::String decibels (float gain)
{
    if (gain <= 0.0f)
        return "-inf dBFS";
    const auto db = juce::Decibels::gainToDecibels (gain);
    return (db > 0.0f ? "+" : "") + juce::String (db, 2) + " dBFS";
}

juce::String samplesAndSeconds (juce::int64 frames, double sampleRate)
{
    return juce::String (frames) + " samples (" + juce::String (static_cast<double> (frames) / sampleRate, 2) + " s)";
}

// The audio to render: a file read block by block, or the demo signal.
struct Source
{
    std::unique_ptr<SoundFileReader> reader;
    juce::AudioBuffer<float> demo;
    juce::int64 demoPosition = 0;

    int channels() const { return reader != nullptr ? reader->getNumChannels() : demo.getNumChannels(); }
    double sampleRate() const { return reader != nullptr ? reader->getSampleRate() : demoSampleRate; }
    juce::int64 expectedFrames() const { return reader != nullptr ? reader->getExpectedFrames() : demo.getNumSamples(); }

    int read (juce::AudioBuffer<float>& block, int n)
    {
        if (reader != nullptr)
            return reader->read (block, n);

        n = static_cast<int> (std::min<juce::int64> (n, demo.getNumSamples() - demoPosition));
        for (int c = 0; c < demo.getNumChannels(); ++c)
            block.copyFrom (c, 0, demo, c, static_cast<int> (demoPosition), n);
        demoPosition += n;
        return n;
    }
};

std::optional<juce::String> applyState (BrevaneProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    if (auto error = readStateFile (file, data))
        return error;

    // The processor ignores what it cannot read; the user should hear about it instead.
    if (! StateBlob::isWellFormed (data.getData(), data.getSize()))
        return "not a Brevane state or preset: " + file.getFullPathName();

    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    return {};
}

std::function<void (juce::int64)> makeProgressBar (juce::int64 expectedFrames, double sampleRate)
{
    if (expectedFrames <= progressAfterSeconds * sampleRate || isatty (STDERR_FILENO) == 0)
        return {};

    return [expectedFrames, lastPercent = -1] (juce::int64 done) mutable
    {
        const auto percent = static_cast<int> (std::min<juce::int64> (100, done * 100 / expectedFrames));
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        constexpr int width = 40;
        const auto filled = percent * width / 100;
        std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#') << std::string (static_cast<size_t> (width - filled), ' ')
                  << "] " << percent << "%" << std::flush;
    };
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

    if (options.showVersion)
    {
        std::cout << "brevane-render " << JucePlugin_VersionString << std::endl;
        return 0;
    }

    const bool demo = options.input == juce::File();
    Source source;
    if (demo)
    {
        source.demo = makeDemoSignal (demoSampleRate);
    }
    else
    {
        juce::String error;
        source.reader = SoundFileReader::open (options.input, error);
        if (source.reader == nullptr)
            return fail (error);
        if (source.channels() < 1 || source.channels() > 2)
            return fail ("input has " + juce::String (source.channels()) + " channels; Brevane processes mono or stereo");
        if (source.sampleRate() <= 0.0)
            return fail ("input has no sample rate: " + options.input.getFullPathName());
    }

    auto output = options.output;
    if (output == juce::File())
        output = demo ? juce::File::getCurrentWorkingDirectory().getChildFile ("brevane-demo.wav")
                      : options.input.getSiblingFile (options.input.getFileNameWithoutExtension() + "-brevane.wav");

    // Compared as files on disk, so that no link or second name can make the render replace them.
    if (const auto outputIdentity = FileIdentity::of (output))
    {
        if (! demo && *outputIdentity == source.reader->getIdentity())
            return fail ("the output would overwrite the input: " + output.getFullPathName());
        if (options.state != juce::File() && outputIdentity == FileIdentity::of (options.state))
            return fail ("the output would overwrite the state file: " + output.getFullPathName());
    }

    OutputFormat format;
    if (auto error = OutputFormat::choose (output.getFileName(), options.bitsPerSample, source.channels(), source.expectedFrames(), format))
        return fail (*error);

    BrevaneProcessor processor (BrevaneProcessor::PresetFolder::none);

    if (options.state != juce::File())
        if (auto error = applyState (processor, options.state))
            return fail (*error);

    if (demo && options.state == juce::File())
        setParameterFromText (processor, Parameters::ID::threshold, demoThreshold);

    for (const auto& [id, value] : options.assignments)
        if (auto error = setParameterFromText (processor, id, value))
            return fail (*error);

    juce::String error;
    const auto destination = OutputFile::open (output, error);
    if (destination == nullptr)
        return fail (error);

    const auto writer = SoundFileWriter::open (destination->getDescriptor(), format, source.channels(), source.sampleRate(), error);
    if (writer == nullptr)
        return fail ("cannot write " + output.getFullPathName() + ": " + error);

    RenderStreams streams;
    streams.read = [&] (juce::AudioBuffer<float>& block, int n) { return interrupted != 0 ? 0 : source.read (block, n); };
    streams.write = [&] (const juce::AudioBuffer<float>& block, int start, int n) -> std::optional<juce::String>
    {
        if (interrupted != 0)
            return juce::String ("interrupted");
        return writer->write (block, start, n);
    };
    streams.progress = makeProgressBar (source.expectedFrames(), source.sampleRate());

    RenderSummary summary;
    const auto renderError = renderOffline (processor, source.channels(), source.sampleRate(), options.blockSize,
                                            options.compensateLatency, streams, summary);
    if (streams.progress)
        std::cerr << std::endl; // ends the bar's line
    if (renderError)
        return fail ("writing " + output.getFullPathName() + " failed: " + *renderError);
    if (interrupted != 0)
        return fail ("interrupted; " + output.getFullPathName() + " was not written");
    if (auto closeError = writer->close())
        return fail ("writing " + output.getFullPathName() + " failed: " + *closeError);
    if (auto commitError = destination->commit())
        return fail (*commitError);

    const auto rate = source.sampleRate();
    std::cout << (demo ? "demo signal" : options.input.getFileName()) << " -> " << output.getFullPathName() << " (" << format.name << ")\n"
              << "  length:        " << summary.frames << " samples, " << juce::String (summary.frames / rate, 2) << " s at "
              << rate << " Hz, " << source.channels() << (source.channels() == 1 ? " channel" : " channels") << "\n"
              << "  peak in:       " << decibels (summary.peakIn) << "\n"
              << "  peak out:      " << (summary.nonFiniteOut > 0 ? juce::String ("output contains non-finite samples")
                                                                   : decibels (summary.peakOut)) << "\n"
              << "  largest gain reduction: " << juce::String (-summary.largestGainReductionDb, 2) << " dB\n"
              << "  latency:       " << processor.getLatencySamples() << " samples"
              << (options.compensateLatency ? " (compensated)" : " (kept)") << std::endl;

    if (! demo)
    {
        const auto declared = source.reader->getDeclaredFrames();
        const auto read = source.reader->getFramesRead();
        if (declared > read)
            warn (options.input.getFileName() + " promises " + juce::String (declared) + " samples but holds "
                  + juce::String (read) + "; rendered what is there, " + samplesAndSeconds (declared - read, rate) + " missing");
        const auto readError = source.reader->getReadError();
        if (readError.isNotEmpty())
            warn ("reading " + options.input.getFileName() + " stopped early: " + readError);
    }
    if (summary.nonFiniteIn > 0)
        warn ("input contains " + juce::String (summary.nonFiniteIn) + " non-finite samples, processed as silence");
    if (summary.nonFiniteOut > 0)
        warn ("output contains " + juce::String (summary.nonFiniteOut) + " non-finite samples");
    if (format.holdsIntegers && summary.beyondFullScale > 0)
        warn (juce::String (summary.beyondFullScale) + " samples clipped (peak " + decibels (summary.peakOut)
              + "); use --bits 32 and a float format to keep them, or lower knob10");
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    try
    {
        stopOnSignals();
        juce::ScopedJuceInitialiser_GUI juce;
        juce::StringArray args;
        for (int i = 1; i < argc; ++i)
            args.add (juce::CharPointer_UTF8 (argv[i]));

        return run (args);
    }
    catch (const std::exception& e)
    {
        return fail (e.what());
    }
    catch (...)
    {
        return fail ("unexpected error");
    }
}
