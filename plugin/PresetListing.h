#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The presets of a folder tree, in the order the preset menu shows them: on every level the
// subfolders first, in the order the file system lists them, then the level's presets sorted
// by full path whatever the case of the letters. Items are counted depth first, so a
// subfolder's presets come before its parent's; getFiles() holds them in that order.
//
// The walk follows links but lists each real folder (device and inode) once, whatever path
// reaches it; a folder met again shows as an empty subfolder. Only regular files count as
// presets (and, as always, a folder named like a preset, which loads nothing). A tree too
// large or too deep is cut off at the limits, and getProblem() says so.
class PresetListing
{
public:
    struct Folder
    {
        juce::String name;
        std::vector<Folder> subfolders;
        juce::Array<juce::File> presets;
    };

    struct Limits
    {
        int maxEntries = 250000; // directory entries examined, presets or not
        int maxDepth = 64;       // folder levels below the preset folder
    };

    PresetListing() = default;

    static PresetListing scan (const juce::File& folder, const juce::String& extension, Limits limits);
    static PresetListing scan (const juce::File& folder, const juce::String& extension) { return scan (folder, extension, Limits()); }

    const Folder& getRoot() const noexcept { return root; }
    const juce::Array<juce::File>& getFiles() const noexcept { return files; }

    // Why the listing is incomplete, for the user; empty when it is complete.
    const juce::String& getProblem() const noexcept { return problem; }

    // The position of file in getFiles(), or -1.
    int indexOf (const juce::File& file) const { return files.indexOf (file); }

private:
    class Walk;

    Folder root;
    juce::Array<juce::File> files;
    juce::String problem;
};
