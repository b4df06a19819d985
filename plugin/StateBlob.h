#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The project state and preset files share one encoding: a ValueTree in JUCE's binary stream
// format. JUCE's reader trusts the counts it finds, so damaged bytes could make it loop
// billions of times, allocate gigabytes or recurse without end; these bytes come from disk
// and from hosts, so they are walked and bounds-checked before JUCE reads them.
namespace StateBlob
{
// True when the bytes hold one complete, bounded tree (trailing bytes are allowed).
bool isWellFormed (const void* data, size_t size);

// The tree the bytes hold, or an invalid tree when they are not well-formed.
juce::ValueTree read (const void* data, int sizeInBytes);

// A real state is well under a kilobyte; anything far larger is refused unread.
inline constexpr int maxStateBytes = 64 * 1024;

// The processor's state as the bytes hold it, in time linear in their size: a tree of type
// rootType with only the listed root properties and one PARAM child (id and value) per listed
// parameter ID, the last one where an ID repeats. Everything else the bytes carry is left out.
// Invalid when the bytes are not well-formed or longer than maxStateBytes.
juce::ValueTree readParameters (const void* data, int sizeInBytes, const juce::Identifier& rootType,
                                const juce::StringArray& rootProperties, const juce::StringArray& parameterIds);
} // namespace StateBlob
