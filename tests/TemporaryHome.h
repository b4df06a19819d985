#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// Points HOME at a fresh folder for the life of a test program, so that presets, settings and
// plug-in searches happen there and never in a real user's home; the folder is removed after.
class TemporaryHome
{
public:
    explicit TemporaryHome (const char* name)
    {
        std::string pattern = std::string ("/tmp/") + name + "-XXXXXX";
        if (mkdtemp (pattern.data()) != nullptr)
            path = pattern;

        if (isValid())
        {
            setenv ("HOME", path.c_str(), 1);
            unsetenv ("XDG_CONFIG_HOME");
            unsetenv ("XDG_DOCUMENTS_DIR");
            unsetenv ("LV2_PATH");
        }
    }

    ~TemporaryHome()
    {
        if (isValid())
            juce::File (path).deleteRecursively();
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    bool isValid() const { return ! path.empty(); }
    const std::string& getPath() const { return path; }

private:
    std::string path;
};
