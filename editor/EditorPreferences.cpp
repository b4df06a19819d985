#include "EditorPreferences.h"

#include <cmath>

namespace
{
constexpr int saveDelayMs = 3000;

juce::File& folderOverride()
{
    static juce::File folder;
    return folder;
}
} // namespace

juce::PropertiesFile::Options EditorPreferences::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Brevane";
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = saveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void EditorPreferences::setFolderOverride (const juce::File& folder)
{
    folderOverride() = folder;
}

EditorPreferences::EditorPreferences()
{
    auto options = makeOptions();

    // An absolute folder name puts both the common and the user's file there.
    if (folderOverride() != juce::File())
        options.folderName = folderOverride().getFullPathName();

    properties.setStorageParameters (options);
}

juce::PropertiesFile* EditorPreferences::getSettings()
{
    return properties.getCommonSettings (true);
}

double EditorPreferences::getSizeRatio()
{
    if (auto* settings = getSettings())
    {
        // A hand-edited file may hold anything: no number, or one no window could have.
        const auto ratio = settings->getDoubleValue (sizeRatioKey, defaultRatio);
        return std::isfinite (ratio) && ratio > 0.0 && ratio <= maxStoredRatio ? ratio : defaultRatio;
    }

    return defaultRatio;
}

void EditorPreferences::storeWidth (int width)
{
    if (auto* settings = getSettings())
        settings->setValue (sizeRatioKey, ratioForWidth (width));
}

double EditorPreferences::ratioForWidth (int width)
{
    return static_cast<double> (static_cast<float> (width) / static_cast<float> (designWidth));
}

juce::Point<int> EditorPreferences::sizeForRatio (double ratio)
{
    // The stored ratio is the width over 300 in single precision, a few parts in 10^8 off the
    // exact quotient: truncating would reopen many widths a pixel narrower, every time.
    const auto width = static_cast<int> (std::lround (designWidth * ratio));
    return { width, panel::heightForWidth (width) };
}

void EditorPreferences::flush()
{
    properties.saveIfNeeded();
}
