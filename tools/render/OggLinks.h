#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The logical streams of an Ogg file that follow one another (a chained file: several
// recordings joined end to end), found by walking the page headers without decoding.
struct OggLinks
{
    std::vector<std::pair<juce::int64, juce::int64>> ranges; // [start, end) in bytes, in order
    bool endsCleanly = false; // the last page is whole and closes its stream
    bool tooManyLinks = false; // more than maxLinks follow one another: the ranges stop there

    // Far more than any real recording joins; keeps the list (and the time to open each link)
    // bounded whatever a file holds.
    static constexpr size_t maxLinks = 10000;

    // Reads the page headers of the file open on descriptor. A file that is not Ogg from its
    // first byte gives one range over the whole file.
    static OggLinks find (int descriptor, juce::int64 fileSize);
};
