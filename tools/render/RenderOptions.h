#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the command line asks brevane-render to do. Paths are kept as the bytes given, so that
// names in any encoding reach the file system unchanged.
struct RenderOptions
{
    std::string input;  // empty: render the built-in demo
    std::string output; // empty: derived from the input (or the demo's name)
    std::string state;  // a project state or preset file, applied before the --set values
    juce::String preset; // a factory preset's name, applied before the --set values
    bool listPresets = false;
    std::vector<std::pair<juce::String, juce::String>> assignments; // --set ID=VALUE, in order
    int blockSize = 512;
    bool compensateLatency = true;
    std::optional<int> bitsPerSample; // 16, 24 or 32 (float); nothing: the output format's usual
    bool showHelp = false;
    bool showVersion = false;

    static juce::String usage();

    // Parses argv (without the program name). Returns an error message, or nothing on success.
    static std::optional<juce::String> parse (const std::vector<std::string>& args, RenderOptions& result);
};
