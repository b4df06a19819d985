/*
 * Splits a chained Ogg file into links by walking its pages with pread, reading only each page's
 * 27-byte header and segment table and never the bodies. A page flagged as beginning a stream,
 * when the page before it was not, closes the current range at its own offset and starts the next;
 * the last range runs to fileSize. endsCleanly holds only when the walk stopped after a whole page
 * that carried the end-of-stream flag.
 */
#include "OggLinks.h"

#include <cstring>

#include <unistd.h>

namespace
{
constexpr int pageHeaderBytes = 27;      // capture pattern to segment count
constexpr unsigned char beginsStream = 0x02;
constexpr unsigned char endsStream = 0x04;
} // namespace

OggLinks OggLinks::find (int descriptor, juce::int64 fileSize)
{
    OggLinks result;
    juce::int64 linkStart = 0;
    bool previousBegan = false;
    bool lastEnded = false;
    juce::int64 page = 0;

    for (;;)
    {
        // Room for the fixed header plus the largest segment table, since the count is a single
        // byte.
        unsigned char header[pageHeaderBytes + 255];
        if (page + pageHeaderBytes > fileSize || ::pread (descriptor, header, pageHeaderBytes, page) != pageHeaderBytes
            || std::memcmp (header, "OggS", 4) != 0)
            break;

        const int segments = header[26];
        if (::pread (descriptor, header + pageHeaderBytes, static_cast<size_t> (segments), page + pageHeaderBytes) != segments)
            break;
        juce::int64 bodyBytes = 0;
        for (int i = 0; i < segments; ++i)
            bodyBytes += header[pageHeaderBytes + i];

        const auto flags = header[5];
        const bool begins = (flags & beginsStream) != 0;
        // Streams sent side by side all begin before any data; a beginning after data is a new link.
        if (begins && ! previousBegan && page > 0)
        {
            result.ranges.emplace_back (linkStart, page);
            if (result.ranges.size() == maxLinks)
            {
                result.tooManyLinks = true;
                result.endsCleanly = true; // the links kept are whole
                return result;
            }
            linkStart = page;
        }
        previousBegan = begins;

        // The body length is the sum of the lacing values: segments of 255, 255 and 10 give 520
        // bytes, so the next page starts 27 + 3 + 520 = 550 bytes on.
        const auto next = page + pageHeaderBytes + segments + bodyBytes;
        if (next > fileSize)
        {
            lastEnded = false; // the page was cut off
            page = fileSize;
            break;
        }
        lastEnded = (flags & endsStream) != 0;
        page = next;
    }

    // A file that does not start with "OggS" stops at page 0 and gets the single range [0,
    // fileSize) with endsCleanly false.
    result.ranges.emplace_back (linkStart, fileSize);
    result.endsCleanly = page > 0 && lastEnded;
    return result;
}
