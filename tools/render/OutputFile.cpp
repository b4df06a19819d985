#include "OutputFile.h"

#include "SystemError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String describeKind (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a folder";
    if (S_ISFIFO (mode))
        return "a FIFO";
    if (S_ISSOCK (mode))
        return "a socket";
    if (S_ISBLK (mode))
        return "a block device";
    return "not a regular file";
}

// The permissions a new file would get, as the shell would create it.
mode_t newFileMode()
{
    const auto mask = ::umask (0);
    ::umask (mask);
    return static_cast<mode_t> (0666 & ~mask);
}
} // namespace

std::unique_ptr<OutputFile> OutputFile::open (const juce::File& requested, juce::String& error)
{
    auto destination = requested.getFullPathName();

    struct stat status {};
    if (::lstat (destination.toRawUTF8(), &status) == 0 && S_ISLNK (status.st_mode))
    {
        char resolved[PATH_MAX];
        if (::realpath (destination.toRawUTF8(), resolved) == nullptr)
        {
            error = "output " + destination + " is a link that cannot be followed: " + describeSystemError (errno);
            return {};
        }
        destination = juce::CharPointer_UTF8 (resolved);
    }

    const bool exists = ::stat (destination.toRawUTF8(), &status) == 0;
    if (! exists && errno != ENOENT)
    {
        error = "cannot write " + destination + ": " + describeSystemError (errno);
        return {};
    }

    if (exists && S_ISCHR (status.st_mode))
    {
        const int device = ::open (destination.toRawUTF8(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (device < 0)
        {
            error = "cannot write " + destination + ": " + describeSystemError (errno);
            return {};
        }
        // Every format's header is completed at the end, which needs a seek back.
        if (::lseek (device, 0, SEEK_CUR) < 0)
        {
            ::close (device);
            error = "output " + destination + " is a device that cannot seek (such as a terminal); write to a file";
            return {};
        }
        return std::unique_ptr<OutputFile> (new OutputFile (destination, {}, device));
    }

    if (exists && ! S_ISREG (status.st_mode))
    {
        error = S_ISDIR (status.st_mode) ? "output is a folder: " + destination
                                          : "output " + destination + " is " + describeKind (status.st_mode)
                                                + "; brevane-render writes regular files and seekable character devices only";
        return {};
    }

    const juce::File target (destination);
    const auto folder = target.getParentDirectory().getFullPathName();
    struct stat folderStatus {};
    if (::stat (folder.toRawUTF8(), &folderStatus) != 0 || ! S_ISDIR (folderStatus.st_mode))
    {
        error = "output folder does not exist: " + folder;
        return {};
    }

    auto pattern = (folder + "/." + target.getFileName() + ".XXXXXX").toStdString();
    const int temporaryDescriptor = ::mkostemp (pattern.data(), O_CLOEXEC);
    if (temporaryDescriptor < 0)
    {
        error = "cannot create a file in the output folder " + folder + ": " + describeSystemError (errno);
        return {};
    }

    // The result replaces the old file with its permissions and, where allowed, its owner.
    ::fchmod (temporaryDescriptor, exists ? (status.st_mode & 07777) : newFileMode());
    if (exists && (status.st_uid != ::geteuid() || status.st_gid != ::getegid()))
    {
        const auto changed = ::fchown (temporaryDescriptor, status.st_uid, status.st_gid);
        juce::ignoreUnused (changed); // only root may give a file away; others keep it as theirs
    }

    return std::unique_ptr<OutputFile> (new OutputFile (destination, juce::String (pattern), temporaryDescriptor));
}

OutputFile::OutputFile (juce::String destinationToUse, juce::String temporaryToUse, int descriptorToUse)
    : destination (std::move (destinationToUse)), temporary (std::move (temporaryToUse)), descriptor (descriptorToUse)
{
}

OutputFile::~OutputFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
    if (! committed && temporary.isNotEmpty())
        ::unlink (temporary.toRawUTF8());
}

std::optional<juce::String> OutputFile::commit()
{
    const bool isTemporary = temporary.isNotEmpty();
    // A full disk can show only now, when the data reaches it.
    const bool synced = ! isTemporary || ::fsync (descriptor) == 0;
    const auto syncError = errno;
    const bool closed = ::close (descriptor) == 0;
    const auto closeError = errno;
    descriptor = -1;

    if (! synced || ! closed)
        return "writing " + destination + " failed: " + describeSystemError (synced ? closeError : syncError);

    if (isTemporary && ::rename (temporary.toRawUTF8(), destination.toRawUTF8()) != 0)
        return "cannot move the result to " + destination + ": " + describeSystemError (errno);

    committed = true;
    return {};
}
