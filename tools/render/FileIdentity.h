#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

#include <sys/stat.h>

// What a path names on disk, links followed: two paths are the same file exactly when their
// device and inode match, whatever their spelling.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator== (const FileIdentity& other) const { return device == other.device && inode == other.inode; }

    // Nothing when the path does not exist (a missing file cannot be any existing one).
    static std::optional<FileIdentity> of (const std::string& path)
    {
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0)
            return {};
        return FileIdentity { info.st_dev, info.st_ino };
    }
};
