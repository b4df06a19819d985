/*
 * Reads a state file into a memory block, refusing anything that is not a small regular file. It
 * opens the path non-blocking, checks the type and size with fstat, then reads in a loop up to one
 * byte past the limit, retrying on EINTR. Each return after a successful open closes the
 * descriptor first.
 */
#include "StateFile.h"

#include "PathText.h"
#include "SystemError.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<juce::String> readStateFile (const std::string& bytesOfPath, juce::MemoryBlock& data)
{
    const auto path = describePath (bytesOfPath);

    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int descriptor = ::open (bytesOfPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? "state file not found: " + path
                               : "cannot open state file " + path + ": " + describeSystemError (errno);

    const auto closeDescriptor = [descriptor] { ::close (descriptor); };

    struct stat info {};
    if (::fstat (descriptor, &info) != 0)
    {
        const auto error = describeSystemError (errno);
        closeDescriptor();
        return "cannot read state file " + path + ": " + error;
    }

    // Refusals are collected here so the descriptor is closed in one place below.
    std::optional<juce::String> refusal;
    if (S_ISDIR (info.st_mode))
        refusal = "state file is a folder: " + path;
    else if (! S_ISREG (info.st_mode))
        refusal = "state file is not a regular file (a device, FIFO or socket): " + path;
    else if (static_cast<unsigned long long> (info.st_size) > maxStateFileBytes)
        refusal = "state file is too large to be a Brevane state (" + juce::String (static_cast<juce::int64> (info.st_size))
                  + " bytes, at most " + juce::String (static_cast<int> (maxStateFileBytes)) + "): " + path;

    if (refusal)
    {
        closeDescriptor();
        return refusal;
    }

    // One byte more than allowed, to notice a file that grew since fstat.
    data.setSize (maxStateFileBytes + 1);
    size_t total = 0;
    for (;;)
    {
        const auto n = ::read (descriptor, static_cast<char*> (data.getData()) + total, data.getSize() - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            const auto error = describeSystemError (errno);
            closeDescriptor();
            return "cannot read state file " + path + ": " + error;
        }
        // Stops at end of file or when the buffer of maxStateFileBytes + 1 is full. For example, a
        // file that grew to 70000 bytes stops at 65537 and is refused below.
        if (n == 0 || (total += static_cast<size_t> (n)) == data.getSize())
            break;
    }
    closeDescriptor();

    if (total > maxStateFileBytes)
        return "state file is too large to be a Brevane state: " + path;
    if (total == 0)
        return "state file is empty: " + path;

    // Trims the block to the bytes read; an empty file has already been refused, so success never
    // leaves it empty.
    data.setSize (total);
    return {};
}
