#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include "PanelGeometry.h"

// The editor's preferences: one settings file shared by every instance, remembering the
// window's scale as "sizeRatio" (width / 300). The common file for all users is used when it
// can be written, else the user's own file.
class EditorPreferences
{
public:
    static constexpr int designWidth = panel::kWidth;
    static constexpr int designHeight = panel::kHeight;
    static constexpr double defaultRatio = 1.0;
    static constexpr double maxStoredRatio = 10.0; // beyond any screen; larger values are ignored
    static constexpr const char* sizeRatioKey = "sizeRatio";

    // "Brevane.settings", XML, saved 3 s after the last change; on Linux the common file is
    // /var/.Brevane/Brevane.settings and the user's ~/.Brevane/Brevane.settings.
    static juce::PropertiesFile::Options makeOptions();

    // Every EditorPreferences created afterwards keeps its files in this folder (tests point
    // it into a temporary folder); an empty File restores the standard locations.
    static void setFolderOverride (const juce::File& folder);

    EditorPreferences();

    // The stored ratio, or 1.0 when there is none, it is no sensible number, or no settings
    // file can be had.
    double getSizeRatio();

    // Stores the ratio for an editor this many pixels wide.
    void storeWidth (int width);

    // The ratio stored for a width: computed in single precision, as the editor measures it.
    static double ratioForWidth (int width);

    // The editor size a ratio gives, each side rounded: the width reopens exactly as stored.
    static juce::Point<int> sizeForRatio (double ratio);

    // Writes any pending change now (it is also written when this object is destroyed).
    void flush();

private:
    juce::PropertiesFile* getSettings();

    juce::ApplicationProperties properties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorPreferences)
};
