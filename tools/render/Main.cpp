// brevane-render: processes an audio file through the plug-in's processor, offline.
#include "DemoSignal.h"
#include "FactoryPresets.h"
#include "FileIdentity.h"
#include "OfflineRender.h"
#include "OutputFile.h"
#include "OutputFormat.h"
#include "ParameterText.h"
#include "PathText.h"
#include "ProcessorPresetManager.h"
#include "RenderOptions.h"
#include "SoundFileReader.h"
#include "SoundFileWriter.h"
#include "StateBlob.h"
#include "StateFile.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Source::sampleRate reports this rate for the demo.
constexpr double demoSampleRate = 48000.0;
constexpr double progressAfterSeconds = 5.0; // shorter files finish before a bar helps
constexpr const char* demoThreshold = "18";   // the demo should be heard compressing

// Zero until a stop signal arrives; the read, write and stop callbacks in run poll it, and
// describeInterruption reports it.
volatile std::sig_atomic_t interrupted = 0; // the signal that asked to stop

// The temporary output, for a crash to remove: written before the render, never during it.
char temporaryToRemove[PATH_MAX + 1] {};

// Shared by stopOnSignals, which installs the crash handler for them, and HeldCrashSignals, which
// blocks them.
constexpr int crashSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
// Indexed by signal number and filled by stopOnSignals, so the crash handler can reinstate what
// was there.
struct sigaction crashHandlersBefore[NSIG] {};

// Every signal that would end the program stops the render between blocks instead, so that
// the temporary file is removed on the way out: Ctrl-C, a closing terminal, kill, a file size
// or CPU limit, a timer, a reader that went away. A crash removes it from the handler itself
// (unlink is safe there) and then ends as it would have, through the handler it had before.
void stopOnSignals()
{
    struct sigaction stop {};
    // The handler only records the number; all cleanup happens after renderOffline returns.
    stop.sa_handler = [] (int signalNumber) { interrupted = signalNumber; };
    sigemptyset (&stop.sa_mask);
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ,
                                     SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL })
        sigaction (signalNumber, &stop, nullptr);

    struct sigaction crash {};
    crash.sa_sigaction = [] (int signalNumber, siginfo_t* info, void*)
    {
        // An empty name means no temporary output is pending: it is set after the output opens and
        // cleared when run returns.
        if (temporaryToRemove[0] != 0)
            ::unlink (temporaryToRemove);
        // Whatever handled it before (the default action, or a sanitizer's report) takes over:
        // a fault happens again when the instruction is retried, a sent signal is sent again.
        sigaction (signalNumber, &crashHandlersBefore[signalNumber], nullptr);
        if (info == nullptr || info->si_code <= 0)
            ::raise (signalNumber);
    };
    // SA_NODEFER lets the raise inside the handler reach the restored handler at once instead of
    // waiting for this one to return.
    crash.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset (&crash.sa_mask);
    for (const auto signalNumber : crashSignals)
        sigaction (signalNumber, &crash, &crashHandlersBefore[signalNumber]);
}

// Holds back the crash signals another process sends (kill) for as long as it lives; they are
// delivered when it ends.
struct HeldCrashSignals
{
    HeldCrashSignals()
    {
        sigset_t crashes;
        sigemptyset (&crashes);
        for (const auto signalNumber : crashSignals)
            sigaddset (&crashes, signalNumber);
        // The previous mask is kept in before so the destructor can restore exactly it.
        sigprocmask (SIG_BLOCK, &crashes, &before);
    }

    // Restoring the mask delivers any crash signal that arrived while held.
    ~HeldCrashSignals() { sigprocmask (SIG_SETMASK, &before, nullptr); }

    sigset_t before {};
};

juce::String describeInterruption()
{
    return "interrupted by signal " + juce::String (static_cast<int> (interrupted)) + " (" + juce::String (::strsignal (interrupted)) + ")";
}

// The file name part of a path, and the name without its extension.
std::string nameOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string withoutExtension (const std::string& name)
{
    const auto dot = name.find_last_of ('.');
    // A dot at position 0 keeps names such as ".wav" whole; "take.1.flac" becomes "take.1".
    return dot == std::string::npos || dot == 0 ? name : name.substr (0, dot);
}

// INPUT-brevane.wav beside the input.
std::string defaultOutputFor (const std::string& input)
{
    const auto slash = input.find_last_of ('/');
    const auto folder = slash == std::string::npos ? std::string() : input.substr (0, slash + 1);
    // "/a/song.flac" gives "/a/song-brevane.wav"; "song" gives "song-brevane.wav".
    return folder + withoutExtension (nameOf (input)) + "-brevane.wav";
}

int fail (const juce::String& message)
{
    std::cerr << "brevane-render: " << message << std::endl;
    // Returns 1 so that callers can write return fail (...).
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
    // A gain of 2.0 prints as +6.02 dBFS.
    return (db > 0.0f ? "+" : "") + juce::String (db, 2) + " dBFS";
}

juce::String samplesAndSeconds (juce::int64 frames, double sampleRate)
{
    return juce::String (frames) + " samples (" + juce::String (static_cast<double> (frames) / sampleRate, 2) + " s)";
}

// The audio to render: a file read block by block, or the demo signal.
struct Source
{
    // A null reader means the source is the demo buffer.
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

        // Clamped to what is left, so once the demo is used up the read returns 0, which
        // renderOffline takes as the end of input.
        n = static_cast<int> (std::min<juce::int64> (n, demo.getNumSamples() - demoPosition));
        for (int c = 0; c < demo.getNumChannels(); ++c)
            block.copyFrom (c, 0, demo, c, static_cast<int> (demoPosition), n);
        demoPosition += n;
        return n;
    }
};

std::optional<juce::String> applyState (BrevaneProcessor& processor, const std::string& path)
{
    juce::MemoryBlock data;
    // readStateFile reports failure as a message; no message means the data was read.
    if (auto error = readStateFile (path, data))
        return error;

    // The processor ignores what it cannot read; the user should hear about it instead.
    if (! StateBlob::isWellFormed (data.getData(), data.getSize()))
        return "not a Brevane state or preset: " + describePath (path);

    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    return {};
}

// Loads the factory preset of that name (any case), touching no folder.
std::optional<juce::String> applyPreset (BrevaneProcessor& processor, const juce::String& name)
{
    auto& manager = processor.getPresetManager();
    const auto& factory = manager.getFactoryPresets();
    const auto index = factory.indexOf (name);
    if (index < 0)
    {
        juce::StringArray names;
        for (int i = 0; i < factory.size(); ++i)
            names.add (factory.getName (i));
        return "no factory preset is called \"" + name + "\"; the factory presets are: " + names.joinIntoString (", ");
    }

    const auto loaded = manager.loadFactoryPreset (index);
    return loaded.wasOk() ? std::nullopt : std::optional<juce::String> (loaded.getErrorMessage());
}

std::function<void (juce::int64)> makeProgressBar (juce::int64 expectedFrames, double sampleRate)
{
    // No bar for short inputs (at 48 kHz, 240000 frames or fewer) or when stderr is not a
    // terminal; an empty function tells renderOffline not to call it.
    if (expectedFrames <= progressAfterSeconds * sampleRate || isatty (STDERR_FILENO) == 0)
        return {};

    return [expectedFrames, lastPercent = -1] (juce::int64 done) mutable
    {
        // Capped at 100 because more frames than expected may be read.
        const auto percent = static_cast<int> (std::min<juce::int64> (100, done * 100 / expectedFrames));
        // Redraws only when the percentage changes.
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        constexpr int width = 40;
        // At 37% this fills 14 of the 40 cells.
        const auto filled = percent * width / 100;
        // The carriage return redraws the bar over itself on one line.
        std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#') << std::string (static_cast<size_t> (width - filled), ' ')
                  << "] " << percent << "%" << std::flush;
    };
}

int run (const std::vector<std::string>& args)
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

    if (options.listPresets)
    {
        const auto factory = FactoryPresets::builtIn();
        for (int i = 0; i < factory.size(); ++i)
            std::cout << factory.getName (i) << "\n";
        std::cout << std::flush;
        return 0;
    }

    // No input file means the demo signal is rendered.
    const bool demo = options.input.empty();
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
            return fail ("input has no sample rate: " + describePath (options.input));
    }

    auto output = options.output;
    if (output.empty())
        output = demo ? std::string ("brevane-demo.wav") : defaultOutputFor (options.input);
    const auto shownOutput = describePath (output);

    // Compared as files on disk, so that no link or second name can make the render replace them.
    if (const auto outputIdentity = FileIdentity::of (output))
    {
        // The reader is set here because this is not the demo.
        if (! demo && *outputIdentity == source.reader->getIdentity())
            return fail ("the output would overwrite the input: " + shownOutput);
        // A state path that does not exist yields no identity and so never matches.
        if (! options.state.empty() && outputIdentity == FileIdentity::of (options.state))
            return fail ("the output would overwrite the state file: " + shownOutput);
    }

    OutputFormat format;
    // The format is chosen from the output's name, the requested bits, the channel count and the
    // expected length.
    if (auto error = OutputFormat::choose (describePath (nameOf (output)), options.bitsPerSample, source.channels(),
                                           source.expectedFrames(), format))
        return fail (*error);

    BrevaneProcessor processor (BrevaneProcessor::PresetFolder::none);

    // State, then preset, then parameter assignments are applied in this order, so each later one
    // overrides the earlier.
    if (! options.state.empty())
        if (auto error = applyState (processor, options.state))
            return fail (*error);

    if (options.preset.isNotEmpty())
        if (auto error = applyPreset (processor, options.preset))
            return fail (*error);

    // The demo threshold is set only when neither a state nor a preset chose one, and assignments
    // below can still change it.
    if (demo && options.state.empty() && options.preset.isEmpty())
        setParameterFromText (processor, Parameters::ID::threshold, demoThreshold);

    for (const auto& [id, value] : options.assignments)
        if (auto error = setParameterFromText (processor, id, value))
            return fail (*error);

    juce::String error;
    std::unique_ptr<OutputFile> destination;
    {
        // A crash signal sent after the temporary file appears but before its name is noted
        // here would leave the file behind: such a signal waits until the name is noted.
        const HeldCrashSignals held;
        destination = OutputFile::open (output, error);
        // The name is noted only if it fits the fixed buffer; a longer one is not removed by the
        // crash handler.
        if (destination != nullptr && destination->getTemporaryPath().size() < sizeof (temporaryToRemove))
            std::strcpy (temporaryToRemove, destination->getTemporaryPath().c_str());
    }
    if (destination == nullptr)
        return fail (error);

    struct ForgetTemporary
    {
        // Clears the name on every return from run from here on, so the crash handler stops
        // removing that path afterwards.
        ~ForgetTemporary() { temporaryToRemove[0] = 0; }
    } forgetTemporary;

    const auto writer = SoundFileWriter::open (destination->getDescriptor(), format, source.channels(), source.sampleRate(), error);
    if (writer == nullptr)
        return fail ("cannot write " + shownOutput + ": " + error);

    RenderStreams streams;
    // Returning 0 once interrupted makes renderOffline treat the input as ended.
    streams.read = [&] (juce::AudioBuffer<float>& block, int n) { return interrupted != 0 ? 0 : source.read (block, n); };
    streams.write = [&] (const juce::AudioBuffer<float>& block, int start, int n) -> std::optional<juce::String>
    {
        // An error from write ends renderOffline's loop at the next block.
        if (interrupted != 0)
            return juce::String ("interrupted");
        return writer->write (block, start, n);
    };
    streams.progress = makeProgressBar (source.expectedFrames(), source.sampleRate());
    streams.stopRequested = [] { return interrupted != 0; };

    RenderSummary summary;
    const auto renderError = renderOffline (processor, source.channels(), source.sampleRate(), options.blockSize,
                                            options.compensateLatency, streams, summary);
    if (streams.progress)
        std::cerr << std::endl; // ends the bar's line
    // Checked before renderError, so an interruption is reported as such rather than as a failed
    // write.
    if (interrupted != 0)
        return fail (describeInterruption() + "; " + shownOutput + " was not written");
    if (renderError)
        return fail ("writing " + shownOutput + " failed: " + *renderError);
    if (auto closeError = writer->close())
        return fail ("writing " + shownOutput + " failed: " + *closeError);
    // Checked again after close, so a signal during close also prevents the commit.
    if (interrupted != 0)
        return fail (describeInterruption() + "; " + shownOutput + " was not written");
    if (auto commitError = destination->commit())
        return fail (*commitError);

    const auto rate = source.sampleRate();
    const auto inputName = describePath (nameOf (options.input));
    std::cout << (demo ? juce::String ("demo signal") : inputName) << " -> " << shownOutput << " (" << format.name << ")\n"
              << "  length:        " << summary.frames << " samples, " << juce::String (summary.frames / rate, 2) << " s at "
              << static_cast<juce::int64> (rate) << " Hz, " << source.channels() << (source.channels() == 1 ? " channel" : " channels") << "\n"
              << "  peak in:       " << decibels (summary.peakIn) << "\n"
              << "  peak out:      " << (summary.nonFiniteOut > 0 ? juce::String ("output contains non-finite samples")
                                                                   : decibels (summary.peakOut)) << "\n"
              << "  largest gain reduction: " << juce::String (0.0f - summary.largestGainReductionDb, 2) << " dB\n"
              << "  average gain reduction: " << juce::String (0.0f - summary.averageGainReductionDb, 2) << " dB\n"
              << "  latency:       " << processor.getLatencySamples() << " samples"
              << (options.compensateLatency ? " (compensated)" : " (kept)") << std::endl;

    if (! demo)
    {
        const auto declared = source.reader->getDeclaredFrames();
        const auto read = source.reader->getFramesRead();
        // More frames declared than read: the file ended early.
        if (declared > read)
            warn (inputName + " promises " + juce::String (declared) + " samples but holds "
                  + juce::String (read) + "; rendered what is there, " + samplesAndSeconds (declared - read, rate) + " missing");
        // A negative declared count is not compared here.
        if (declared >= 0 && declared < read)
            warn (inputName + "'s header says " + juce::String (declared) + (declared == 1 ? " sample" : " samples")
                  + " but it holds " + juce::String (read) + "; rendered all of them");
        if (source.reader->isCutShort())
            warn (inputName + " ends without the mark that closes an Ogg stream: the file was cut short, and what followed is missing");
        const auto readError = source.reader->getReadError();
        if (readError.isNotEmpty())
            warn ("reading " + inputName + " stopped early: " + readError);
    }
    if (summary.nonFiniteIn > 0)
        warn ("input contains " + juce::String (summary.nonFiniteIn) + " non-finite samples, processed as silence");
    if (summary.nonFiniteOut > 0)
        warn ("output contains " + juce::String (summary.nonFiniteOut) + " non-finite samples");
    // Only integer formats clip; samples beyond full scale survive in float output.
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
        // Handlers are installed before anything else, so a signal at any later point is caught.
        stopOnSignals();
        juce::ScopedJuceInitialiser_GUI juce;
        return run (std::vector<std::string> (argv + 1, argv + argc));
    }
    catch (const std::exception& e)
    {
        // Exceptions escaping run are reported with the same prefix and exit code 1.
        return fail (e.what());
    }
    catch (...)
    {
        return fail ("unexpected error");
    }
}
