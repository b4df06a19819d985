/*
 * Opens a render's output so that an existing file stays as it was until commit. open follows a
 * symbolic link to its target, hands a seekable character device its own descriptor, refuses other
 * kinds that are not regular files, and otherwise creates a temporary file in the destination's
 * folder with mkostemp, giving it the old file's mode and owner or the umask's default. The caller
 * writes through getDescriptor; commit syncs, closes and renames the temporary file over the
 * destination. The destructor closes a descriptor still open and unlinks a temporary file that was
 * never committed.
 */
#include "OutputFile.h"

#include "PathText.h"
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

// Short, so that it fits in the folder whatever the length of the output's own name.
constexpr const char* temporaryName = ".brevane-render-XXXXXX";

// The folder part of a path, as dirname(3) gives it.
std::string folderOf (const std::string& path)
{
    // Trailing slashes of the folder part are dropped: "a/b//c" gives "a/b", "/c" gives "/" and
    // "c" gives ".".
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return ".";
    const auto end = path.find_last_not_of ('/', slash);
    return end == std::string::npos ? "/" : path.substr (0, end + 1);
}

// The permissions a new file would get, as the shell would create it.
mode_t newFileMode()
{
    // The umask can only be read by setting it, so the old mask is put back at once; a mask of 022
    // gives 0644.
    const auto mask = ::umask (0);
    ::umask (mask);
    return static_cast<mode_t> (0666 & ~mask);
}
} // namespace

std::unique_ptr<OutputFile> OutputFile::open (const std::string& requested, juce::String& error)
{
    auto destination = requested;
    auto shown = describePath (destination);

    struct stat status {};
    // lstat looks at the link itself; realpath fails when the link's target does not exist, and
    // such a link is refused here.
    if (::lstat (destination.c_str(), &status) == 0 && S_ISLNK (status.st_mode))
    {
        char resolved[PATH_MAX];
        if (::realpath (destination.c_str(), resolved) == nullptr)
        {
            error = "output " + shown + " is a link that cannot be followed: " + describeSystemError (errno);
            return {};
        }
        destination = resolved;
        shown = describePath (destination);
    }

    // stat follows the path, so an ENOENT result means a new file; any other error, such as a
    // permission denied on a parent folder, stops the open.
    const bool exists = ::stat (destination.c_str(), &status) == 0;
    if (! exists && errno != ENOENT)
    {
        error = "cannot write " + shown + ": " + describeSystemError (errno);
        return {};
    }

    if (exists && S_ISCHR (status.st_mode))
    {
        const int device = ::open (destination.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (device < 0)
        {
            error = "cannot write " + shown + ": " + describeSystemError (errno);
            return {};
        }
        // Every format's header is completed at the end, which needs a seek back.
        if (::lseek (device, 0, SEEK_CUR) < 0)
        {
            ::close (device);
            error = "output " + shown + " is a device that cannot seek (such as a terminal); write to a file";
            return {};
        }
        // An empty temporary path marks direct writing: commit then neither syncs nor renames, and
        // the destructor never unlinks the device.
        return std::unique_ptr<OutputFile> (new OutputFile (destination, {}, device));
    }

    if (exists && ! S_ISREG (status.st_mode))
    {
        error = S_ISDIR (status.st_mode) ? "output is a folder: " + shown
                                          : "output " + shown + " is " + describeKind (status.st_mode)
                                                + "; brevane-render writes regular files and seekable character devices only";
        return {};
    }

    const auto folder = folderOf (destination);
    struct stat folderStatus {};
    if (::stat (folder.c_str(), &folderStatus) != 0 || ! S_ISDIR (folderStatus.st_mode))
    {
        error = "output folder does not exist: " + describePath (folder);
        return {};
    }

    // Joining "/" with "/" would give a doubled slash. mkostemp rewrites the X's in place, so
    // pattern ends up holding the created file's real name, which is what the object keeps.
    auto pattern = (folder == "/" ? std::string() : folder) + "/" + temporaryName;
    const int temporaryDescriptor = ::mkostemp (pattern.data(), O_CLOEXEC);
    if (temporaryDescriptor < 0)
    {
        error = "cannot create a file in the output folder " + describePath (folder) + ": " + describeSystemError (errno);
        return {};
    }

    // The result replaces the old file with its permissions and, where allowed, its owner.
    ::fchmod (temporaryDescriptor, exists ? (status.st_mode & 07777) : newFileMode());
    // fchown is tried only when the owner or group differs from the process's own, and its failure
    // is not an error.
    if (exists && (status.st_uid != ::geteuid() || status.st_gid != ::getegid()))
    {
        const auto changed = ::fchown (temporaryDescriptor, status.st_uid, status.st_gid);
        juce::ignoreUnused (changed); // only root may give a file away; others keep it as theirs
    }

    return std::unique_ptr<OutputFile> (new OutputFile (destination, pattern, temporaryDescriptor));
}

OutputFile::OutputFile (std::string destinationToUse, std::string temporaryToUse, int descriptorToUse)
    : destination (std::move (destinationToUse)), temporary (std::move (temporaryToUse)), descriptor (descriptorToUse)
{
}

OutputFile::~OutputFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
    if (! committed && ! temporary.empty())
        ::unlink (temporary.c_str());
}

std::optional<juce::String> OutputFile::commit()
{
    const bool isTemporary = ! temporary.empty();
    // A full disk can show only now, when the data reaches it.
    const bool synced = ! isTemporary || ::fsync (descriptor) == 0;
    // errno is saved straight after each call, since close may overwrite it; the sync's error is
    // reported when the sync failed, otherwise the close's.
    const auto syncError = errno;
    const bool closed = ::close (descriptor) == 0;
    const auto closeError = errno;
    // Marked closed whatever happened, so the destructor never closes the descriptor a second
    // time.
    descriptor = -1;

    if (! synced || ! closed)
        return "writing " + describePath (destination) + " failed: " + describeSystemError (synced ? closeError : syncError);

    // The temporary file sits in the destination's folder, so rename replaces the destination in
    // one step. If rename fails, committed stays false and the destructor removes the temporary
    // file.
    if (isTemporary && ::rename (temporary.c_str(), destination.c_str()) != 0)
        return "cannot move the result to " + describePath (destination) + ": " + describeSystemError (errno);

    committed = true;
    return {};
}
