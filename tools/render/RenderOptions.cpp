#include "RenderOptions.h"

juce::String RenderOptions::usage()
{
    return "usage: brevane-render [INPUT] [options]\n"
           "\n"
           "Processes an audio file (WAV or AIFF) through Brevane as a host would and writes the\n"
           "result. Without INPUT it renders a built-in demo signal.\n"
           "\n"
           "  -o, --output FILE        output file (default: INPUT-brevane.wav, or brevane-demo.wav)\n"
           "  --set ID=VALUE           set a parameter by its ID, e.g. --set knob6=12 --set os=2x\n"
           "  --state FILE             load a project state or .zez preset before the --set values\n"
           "  --block N                block size in samples (default 512)\n"
           "  --bits 16|24|32          output sample format (default 32: 32-bit float)\n"
           "  --no-latency-compensation  keep the oversampling delay in the output\n"
           "  -h, --help               show this text\n";
}

std::optional<juce::String> RenderOptions::parse (const juce::StringArray& args, RenderOptions& result)
{
    const auto fileFrom = [] (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = [&] (const juce::String&) -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return {};
            return args[++i];
        };

        if (arg == "-h" || arg == "--help")
        {
            result.showHelp = true;
        }
        else if (arg == "-o" || arg == "--output")
        {
            const auto value = needsValue (arg);
            if (! value)
                return "missing file after " + arg;
            result.output = fileFrom (*value);
        }
        else if (arg == "--set")
        {
            const auto value = needsValue (arg);
            if (! value || ! value->contains ("="))
                return "--set needs ID=VALUE, e.g. --set knob6=12";
            result.assignments.emplace_back (value->upToFirstOccurrenceOf ("=", false, false).trim(),
                                             value->fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--state")
        {
            const auto value = needsValue (arg);
            if (! value)
                return "missing file after --state";
            result.state = fileFrom (*value);
        }
        else if (arg == "--block")
        {
            const auto value = needsValue (arg);
            if (! value || ! value->containsOnly ("0123456789") || value->getIntValue() < 1 || value->getIntValue() > 65536)
                return "--block needs a block size from 1 to 65536 samples";
            result.blockSize = value->getIntValue();
        }
        else if (arg == "--bits")
        {
            const auto value = needsValue (arg);
            if (! value || (*value != "16" && *value != "24" && *value != "32"))
                return "--bits needs 16, 24 or 32";
            result.bitsPerSample = value->getIntValue();
        }
        else if (arg == "--no-latency-compensation")
        {
            result.compensateLatency = false;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            return "unknown option " + arg + " (see --help)";
        }
        else if (result.input == juce::File())
        {
            result.input = fileFrom (arg);
        }
        else
        {
            return "only one input file can be given (got " + arg + ")";
        }
    }

    return {};
}
