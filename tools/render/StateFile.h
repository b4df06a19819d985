#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

// Reads the file given to --state. A real state is under a kilobyte; anything that is not a
// regular file of at most maxBytes is refused before it is read, so a device, a FIFO or a huge
// file can neither hang the renderer nor fill its memory. Returns an error message.
std::optional<juce::String> readStateFile (const std::string& path, juce::MemoryBlock& data);

constexpr size_t maxStateFileBytes = 64 * 1024;
