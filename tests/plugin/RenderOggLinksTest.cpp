// How the renderer finds the streams of a chained Ogg file: page headers written by hand (empty
// pages, whose contents the walk never reads) in a temporary file.
#include "OggLinks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// These are bits of the Ogg header-type byte (byte 5 of a page): 0x02 marks a stream's first page
// and 0x04 its last.
constexpr unsigned char begins = 0x02, ends = 0x04;
constexpr int pageBytes = 28; // 27 bytes of header and one segment size

// One page to write. bodyBytes goes into a single segment-size byte, so it must stay within
// 0..255.
struct Page
{
    unsigned char flags;
    int bodyBytes = 0;
};

// Writes the list copies times over. Each header holds "OggS", version 0, the flags, zeros up to
// byte 26, one segment and the body length. A body of bodyBytes zero bytes follows it.
juce::MemoryBlock pages (std::initializer_list<Page> list, int copies = 1)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < copies; ++i)
        for (const auto& p : list)
        {
            const unsigned char header[pageBytes] = { 'O', 'g', 'g', 'S', 0, p.flags, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0, 0, 1, static_cast<unsigned char> (p.bodyBytes) };
            out.write (header, sizeof (header));
            for (int b = 0; b < p.bodyBytes; ++b)
                out.writeByte (0);
        }
    return out.getMemoryBlock();
}

// A negative keepBytes writes every byte. A positive one writes only that many, which leaves a cut
// page. The walk reads through a descriptor from a real file, so the bytes go to a temporary file
// that is deleted afterwards.
OggLinks find (const juce::MemoryBlock& bytes, juce::int64 keepBytes = -1)
{
    const auto file = juce::File::createTempFile (".ogg");
    file.replaceWithData (bytes.getData(), keepBytes < 0 ? bytes.getSize() : static_cast<size_t> (keepBytes));
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    const auto result = OggLinks::find (descriptor, file.getSize());
    ::close (descriptor);
    file.deleteFile();
    return result;
}

using Ranges = std::vector<std::pair<juce::int64, juce::int64>>;

TEST (RenderOggLinksTest, FindsEachStreamThatFollowsAnother)
{
    const auto page = static_cast<juce::int64> (pageBytes);
    struct Case { const char* what; juce::MemoryBlock bytes; juce::int64 keep; Ranges ranges; bool endsCleanly; };
    // Each range is a pair of byte offsets, start and end, with page = 28. In "two in a chain" the
    // second begin flag opens a new link, giving 0..56 and 56..140. In "last page cut" the link
    // ends at the file's end, 78, and endsCleanly is false.
    const Case cases[] = {
        { "one stream", pages ({ { begins }, { 0 }, { ends } }), -1, { { 0, 3 * page } }, true },
        { "two in a chain", pages ({ { begins }, { ends }, { begins }, { 0 }, { ends } }), -1, { { 0, 2 * page }, { 2 * page, 5 * page } }, true },
        // Streams sent side by side all begin before any data: one link.
        { "two side by side", pages ({ { begins }, { begins }, { 0 }, { ends }, { ends } }), -1, { { 0, 5 * page } }, true },
        { "no closing page", pages ({ { begins }, { 0 }, { 0 } }), -1, { { 0, 3 * page } }, false },
        { "last page cut", pages ({ { begins }, { ends, 100 } }), page + 50, { { 0, page + 50 } }, false },
        { "header cut", pages ({ { begins }, { ends } }), page + 10, { { 0, page + 10 } }, false },
        // Whatever follows the last page that is not a page is no stream of it.
        { "trailing bytes", [] { auto b = pages ({ { begins }, { ends } }); b.append ("TAG.", 4); return b; }(), -1, { { 0, 2 * page + 4 } }, true },
    };

    for (const auto& c : cases)
    {
        const auto found = find (c.bytes, c.keep);
        EXPECT_EQ (found.ranges, c.ranges) << c.what;
        EXPECT_EQ (found.endsCleanly, c.endsCleanly) << c.what;
        EXPECT_FALSE (found.tooManyLinks) << c.what;
    }
}

TEST (RenderOggLinksTest, StopsAtTheMostLinksItKeeps)
{
    // maxLinks begin/end pairs give exactly maxLinks links without raising the flag.
    const auto atTheLimit = find (pages ({ { begins }, { ends } }, static_cast<int> (OggLinks::maxLinks)));
    EXPECT_EQ (atTheLimit.ranges.size(), OggLinks::maxLinks);
    EXPECT_FALSE (atTheLimit.tooManyLinks);

    // With five pairs more, the walk stops at maxLinks and sets tooManyLinks. The last kept link
    // still ends after its own two pages, at maxLinks·2·28 bytes, not at the file's end.
    const auto beyond = find (pages ({ { begins }, { ends } }, static_cast<int> (OggLinks::maxLinks) + 5));
    EXPECT_EQ (beyond.ranges.size(), OggLinks::maxLinks);
    EXPECT_TRUE (beyond.tooManyLinks);
    EXPECT_EQ (beyond.ranges.back().second, static_cast<juce::int64> (OggLinks::maxLinks) * 2 * pageBytes);
}
} // namespace
