#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>

// Where a render's bytes go, without ever destroying what is there on failure.
//
// A new name or a regular file is written as a uniquely named temporary file in the same
// folder and moved into place by commit(); until then, and on any failure, the old file is
// untouched and the temporary one is removed. A link is followed: its target is replaced and
// the link stays a link. A character device that can seek (such as /dev/null) is written
// directly. Folders, FIFOs, sockets, block devices, terminals and links to nothing are refused.
// Paths are the bytes the user gave, whatever their encoding.
class OutputFile
{
public:
    // Returns nothing and sets error (one line saying why) when the output cannot be written.
    static std::unique_ptr<OutputFile> open (const std::string& requested, juce::String& error);

    ~OutputFile();

    // The descriptor to write to; it stays open until commit().
    int getDescriptor() const { return descriptor; }

    // The temporary file's path, empty when writing the destination directly.
    const std::string& getTemporaryPath() const { return temporary; }

    // Moves the finished file into place. Returns an error message.
    std::optional<juce::String> commit();

private:
    OutputFile (std::string destination, std::string temporary, int descriptor);

    const std::string destination; // the path finally written, links resolved
    const std::string temporary;   // empty when writing the destination directly
    int descriptor;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
