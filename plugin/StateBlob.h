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
} // namespace StateBlob
