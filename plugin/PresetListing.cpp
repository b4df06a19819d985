#include "PresetListing.h"

#include <algorithm>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

// Walks the tree once, each entry examined once: linear in the number of entries.
class PresetListing::Walk
{
public:
    Walk (const juce::String& presetExtension, Limits walkLimits, juce::Array<juce::File>& presetsInMenuOrder)
        : extension (presetExtension), limits (walkLimits), files (presetsInMenuOrder)
    {
    }

    // False when the folder was listed before, by whatever path.
    bool markListed (const struct stat& folderInfo)
    {
        return listed.insert ({ folderInfo.st_dev, folderInfo.st_ino }).second;
    }

    void listFolder (Folder& folder, const std::string& path, int depth)
    {
        juce::Array<juce::File> presets; // in the order the file system lists them, sorted below

        if (auto* dir = opendir (path.c_str()))
        {
            while (! tooManyEntries)
            {
                const auto* entry = readdir (dir);
                if (entry == nullptr)
                    break;

                const std::string name (entry->d_name);
                if (name == "." || name == "..")
                    continue;

                if (++entriesSeen > limits.maxEntries)
                {
                    tooManyEntries = true;
                    break;
                }

                // A name that is no UTF-8 could not be reached again through a File.
                if (! juce::CharPointer_UTF8::isValidString (name.c_str(), static_cast<int> (name.size())))
                    continue;

                const auto childPath = path + (path.back() == '/' ? "" : "/") + name;
                struct stat info {};
                if (stat (childPath.c_str(), &info) != 0)
                    continue; // a dangling link, or gone since it was listed

                const auto file = juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 (childPath.c_str()));
                if (file.hasFileExtension (extension))
                {
                    // A FIFO, socket or device is never a preset: opening one could block.
                    if (S_ISREG (info.st_mode) || S_ISDIR (info.st_mode))
                        presets.add (file);
                }
                else if (S_ISDIR (info.st_mode))
                {
                    Folder subfolder;
                    subfolder.name = file.getFileNameWithoutExtension();
                    if (depth >= limits.maxDepth)
                        tooDeep = true;
                    else if (markListed (info))
                        listFolder (subfolder, childPath, depth + 1);
                    folder.subfolders.push_back (std::move (subfolder));
                }
            }
            closedir (dir);
        }

        // Stable, so names equal but for case keep the file system's order.
        std::stable_sort (presets.begin(), presets.end(), [] (const juce::File& a, const juce::File& b)
                          { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
        folder.presets = presets;
        files.addArray (presets);
    }

    bool tooManyEntries = false, tooDeep = false;

private:
    const juce::String extension;
    const Limits limits;
    juce::Array<juce::File>& files;
    std::set<std::pair<dev_t, ino_t>> listed;
    int entriesSeen = 0;
};

PresetListing PresetListing::scan (const juce::File& folder, const juce::String& extension, Limits limits)
{
    PresetListing listing;
    const auto path = folder.getFullPathName().toStdString();
    struct stat info {};
    if (path.empty() || stat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return listing;

    Walk walk (extension, limits, listing.files);
    walk.markListed (info);
    walk.listFolder (listing.root, path, 0);

    juce::StringArray problems;
    if (walk.tooManyEntries)
        problems.add ("The preset folder holds more than " + juce::String (limits.maxEntries)
                      + " entries: only the presets found before that are listed.");
    if (walk.tooDeep)
        problems.add ("Folders nested more than " + juce::String (limits.maxDepth)
                      + " levels deep in the preset folder are not listed.");
    listing.problem = problems.joinIntoString ("\n");
    return listing;
}
