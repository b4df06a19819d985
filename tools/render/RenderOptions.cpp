/*
 * Turns the program's arguments into RenderOptions in one pass. Each argument is shown through
 * describePath for messages while paths keep their raw bytes. Options that take a value consume
 * the next argument by advancing the loop index from inside the needsValue and needsPath lambdas,
 * so that value is never read as an option itself. The first problem ends parsing with a message;
 * a repeated option overrides the earlier one, except --set, which accumulates. usage builds the
 * help text, including the writable extensions from OutputFormat.
 */
#include "RenderOptions.h"

#include "OutputFormat.h"
#include "PathText.h"

namespace
{
// A whole number from lowest to highest written in plain digits, or nothing; digits beyond
// what fits are refused rather than wrapped round.
std::optional<int> parseWholeNumber (const juce::String& text, int lowest, int highest)
{
    // At most nine digits keeps getIntValue inside an int, since 999,999,999 is below 2^31; signs,
    // spaces and exponents such as "1e3" are refused.
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return {};
    const auto value = text.getIntValue();
    if (value < lowest || value > highest)
        return {};
    return value;
}
} // namespace

juce::String RenderOptions::usage()
{
    return "usage: brevane-render [options] [--] [INPUT]\n"
           "\n"
           "Processes an audio file (WAV, RF64, W64, AIFF, FLAC, Ogg, CAF and others libsndfile\n"
           "reads) through Brevane as a host would and writes the result in the format its\n"
           "extension names (" + OutputFormat::writableExtensions() + "). Without INPUT it renders a built-in demo signal.\n"
           "\n"
           "  -o, --output FILE        output file (default: INPUT-brevane.wav, or brevane-demo.wav)\n"
           "  --set ID=VALUE           set a parameter by its ID, e.g. --set knob6=12 --set os=2\n"
           "  --state FILE             load a project state or .zez preset before the --set values\n"
           "  --preset NAME            start from a factory preset (any case; see --list-presets)\n"
           "  --list-presets           print the factory presets' names and stop\n"
           "  --block N                block size in samples, 1 to 65536 (default 512)\n"
           "  --bits 16|24|32          output sample format (default 32-bit float; 24 for FLAC)\n"
           "  --no-latency-compensation  keep the oversampling delay in the output\n"
           "  -h, --help               show this text\n"
           "  --version                show the version\n"
           "  --                       what follows is a file name, even if it starts with -\n";
}

std::optional<juce::String> RenderOptions::parse (const std::vector<std::string>& arguments, RenderOptions& result)
{
    bool onlyFileNames = false;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& bytes = arguments[i];
        const auto arg = describePath (bytes);
        // The next argument is taken whatever it holds, so "--bits --help" reads "--help" as the
        // value and fails the 16, 24 or 32 check.
        const auto needsValue = [&] (const juce::String&) -> std::optional<juce::String>
        {
            if (i + 1 >= arguments.size())
                return {};
            return describePath (arguments[++i]);
        };
        // An empty next argument is refused without being consumed, and the path keeps the bytes
        // given.
        const auto needsPath = [&]() -> std::optional<std::string>
        {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return {};
            return arguments[++i];
        };

        // After "--", and for "-" or anything not starting with a dash, the argument is the input
        // file.
        if (onlyFileNames || ! arg.startsWith ("-") || arg == "-")
        {
            if (! result.input.empty())
                return "only one input file can be given (got " + arg + ")";
            if (bytes.empty())
                return juce::String ("the input file's name is empty");
            result.input = bytes;
        }
        else if (arg == "--")
        {
            onlyFileNames = true;
        }
        else if (arg == "-h" || arg == "--help")
        {
            result.showHelp = true;
        }
        else if (arg == "--version")
        {
            result.showVersion = true;
        }
        else if (arg == "-o" || arg == "--output")
        {
            const auto value = needsPath();
            if (! value)
                return "missing file after " + arg;
            // A name ending in a slash can only be a folder; it would be written as a file.
            if (value->back() == '/')
                return "the output " + describePath (*value) + " ends with /, which names a folder: give a file name";
            result.output = *value;
        }
        else if (arg == "--set")
        {
            const auto value = needsValue (arg);
            if (! value || ! value->contains ("="))
                return "--set needs ID=VALUE, e.g. --set knob6=12";
            // Split at the first "=", so "knob6=a=b" gives the ID "knob6" and the value "a=b",
            // both trimmed.
            result.assignments.emplace_back (value->upToFirstOccurrenceOf ("=", false, false).trim(),
                                             value->fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--state")
        {
            const auto value = needsPath();
            if (! value)
                return "missing file after --state";
            result.state = *value;
        }
        else if (arg == "--preset")
        {
            const auto value = needsValue (arg);
            if (! value || value->isEmpty())
                return juce::String ("missing preset name after --preset (see --list-presets)");
            result.preset = *value;
        }
        else if (arg == "--list-presets")
        {
            result.listPresets = true;
        }
        else if (arg == "--block")
        {
            const auto value = needsValue (arg);
            // "--block 0" and "--block 70000" are refused; "--block 0512" gives 512.
            const auto size = value ? parseWholeNumber (*value, 1, 65536) : std::nullopt;
            if (! size)
                return "--block needs a block size from 1 to 65536 samples";
            result.blockSize = *size;
        }
        else if (arg == "--bits")
        {
            const auto value = needsValue (arg);
            if (! value || (*value != "16" && *value != "24" && *value != "32"))
                return "--bits needs 16, 24 or 32";
            // The value is exactly "16", "24" or "32" by this point, so getIntValue reads it
            // whole.
            result.bitsPerSample = value->getIntValue();
        }
        else if (arg == "--no-latency-compensation")
        {
            result.compensateLatency = false;
        }
        else
        {
            return "unknown option " + arg + " (see --help)";
        }
    }

    // Checked after every argument, so the order in which --preset and --state appear does not
    // matter.
    if (result.preset.isNotEmpty() && ! result.state.empty())
        return juce::String ("--preset and --state both set every parameter: give one of them");

    return {};
}
