// Feeds arbitrary bytes to the state reader the plug-in uses for project states and presets.
// Any crash, sanitizer report, hang or runaway allocation is a finding.
#include "StateBlob.h"

#include <cstddef>
#include <cstdint>

// libFuzzer's entry point, declared as its driver declares it.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (0x7fffffff))
        return 0;

    const auto tree = StateBlob::read (data, static_cast<int> (size));

    // What was accepted must be a usable tree: walk it as the parameter tree would.
    if (tree.isValid())
    {
        juce::ValueTree state ("Brevane");
        state = tree;
        for (const auto& child : state)
            (void) static_cast<double> (child.getProperty ("value"));
    }

    return 0;
}
