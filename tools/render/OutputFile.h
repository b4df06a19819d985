#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// Where a render's bytes go, without ever destroying what is there on failure.
//
// A new name or a regular file is written as a uniquely named temporary file in the same
// folder and moved into place by commit(); until then, and on any failure, the old file is
// untouched and the temporary one is removed. A link is followed: its target is replaced and
// the link stays a link. A character device that can seek (such as /dev/null) is written
// directly. Folders, FIFOs, sockets, block devices, terminals and links to nothing are refused.
class OutputFile
{
public:
    // Returns nothing and sets error (one line saying why) when the output cannot be written.
    static std::unique_ptr<OutputFile> open (const juce::File& requested, juce::String& error);

    ~OutputFile();

    // The descriptor to write to; it stays open until commit().
    int getDescriptor() const { return descriptor; }

    // Moves the finished file into place. Returns an error message.
    std::optional<juce::String> commit();

private:
    OutputFile (juce::String destination, juce::String temporary, int descriptor);

    const juce::String destination; // the path finally written, links resolved
    const juce::String temporary;   // empty when writing the destination directly
    int descriptor;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
