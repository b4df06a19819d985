// brevane-render's factory presets: --list-presets, and --preset loading exactly the values of
// the README's table, in any case, without touching the user's folders.
#include "../FactoryPresetTable.h"
#include "RenderToolHarness.h"

namespace
{
// Read once when the test binary starts, and shared by every test below.
const auto table = readFactoryPresetTable (juce::File (BREVANE_README));

class RenderPresetTest : public RenderToolFixture
{
protected:
    // Writes 22050 frames of stereo float tone bursts the first time it is called in a fixture's
    // folder. Later calls return the same file.
    juce::File input()
    {
        const auto file = folder.getChildFile ("in.wav");
        if (! file.existsAsFile())
        {
            EXPECT_TRUE (writeSound (file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, toneBursts (2, 22050)));
        }
        return file;
    }

    // home is passed through to runRender. It returns the output's bytes, or an empty block when
    // nothing was written, and a non-zero exit is recorded as a failure.
    juce::MemoryBlock render (const juce::StringArray& options, const juce::String& outputName, const juce::File& home = {})
    {
        const auto output = folder.getChildFile (outputName);
        juce::StringArray args { input().getFullPathName(), "-o", output.getFullPathName() };
        args.addArray (options);
        const auto result = runRender (args, home);
        EXPECT_EQ (result.exitCode, 0) << options.joinIntoString (" ") << "\n" << result.output;
        juce::MemoryBlock data;
        output.loadFileAsData (data);
        return data;
    }
};

TEST_F (RenderPresetTest, ListPresetsPrintsTheTablesNamesInOrder)
{
    ASSERT_GE (table.size(), 12u);
    const auto result = runRender ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::StringArray listed;
    // trimEnd drops the final newline, so no empty last line is counted as a name.
    listed.addLines (result.output.trimEnd());
    ASSERT_EQ (listed.size(), static_cast<int> (table.size())) << result.output;
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ (listed[static_cast<int> (i)], table[i].name);
}

// The preset renders byte for byte as every value of its row set with --set does, and its name
// in lower case loads it too; the HOME the renderer sees stays empty.
TEST_F (RenderPresetTest, EachPresetRendersAsItsTableValues)
{
    ASSERT_GE (table.size(), 12u);
    // An empty directory handed to the preset renders. The check at the end requires that it is
    // still empty.
    const auto home = folder.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());

    for (const auto& row : table)
    {
        juce::StringArray sets;
        for (const auto& [id, text] : row.cells)
            sets.addArray ({ "--set", id + "=" + text });

        // Each render goes to its own file, so the three byte blocks can be compared. Equality
        // needs renders that are byte-for-byte reproducible.
        const auto viaPreset = render ({ "--preset", row.name }, "preset.wav", home);
        const auto viaLowerCase = render ({ "--preset", row.name.toLowerCase() }, "lower.wav", home);
        const auto viaSet = render (sets, "set.wav");
        // Larger than 22050 frames × 8 bytes, so a file holding only a header, or little audio,
        // fails here.
        EXPECT_GT (viaPreset.getSize(), 22050u * 8u) << row.name;
        EXPECT_EQ (viaPreset, viaSet) << row.name;
        EXPECT_EQ (viaLowerCase, viaSet) << row.name;
    }

    EXPECT_TRUE (home.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no).isEmpty());
}

// A later --set still applies on top of the preset.
TEST_F (RenderPresetTest, SetAfterAPresetChangesOnlyThatParameter)
{
    ASSERT_FALSE (table.empty());
    const auto& row = table.front();
    juce::StringArray sets;
    for (const auto& [id, text] : row.cells)
        sets.addArray ({ "--set", id + "=" + (id == "knob10" ? juce::String ("-6") : text) });

    EXPECT_EQ (render ({ "--preset", row.name, "--set", "knob10=-6" }, "a.wav"), render (sets, "b.wav"));
}

TEST_F (RenderPresetTest, UnknownOrConflictingPresetFailsWithoutOutput)
{
    ASSERT_FALSE (table.empty());
    const auto output = folder.getChildFile ("out.wav");

    // An unknown name fails with exit code 1, quotes the name and lists every known preset.
    const auto unknown = runRender ({ input().getFullPathName(), "-o", output.getFullPathName(), "--preset", "No Such Preset" });
    EXPECT_EQ (unknown.exitCode, 1);
    EXPECT_TRUE (unknown.output.contains ("\"No Such Preset\"")) << unknown.output;
    for (const auto& row : table)
        EXPECT_TRUE (unknown.output.contains (row.name)) << unknown.output;

    const auto state = folder.getChildFile ("some.zez");
    // The contents "x" do not matter. The failure expected here names the clash between --preset
    // and --state.
    ASSERT_TRUE (state.replaceWithText ("x"));
    const auto both = runRender ({ input().getFullPathName(), "-o", output.getFullPathName(), "--preset", table.front().name,
                                   "--state", state.getFullPathName() });
    EXPECT_EQ (both.exitCode, 1);
    EXPECT_TRUE (both.output.contains ("--preset and --state")) << both.output;

    // --preset with no name after it points to --list-presets.
    const auto missing = runRender ({ input().getFullPathName(), "-o", output.getFullPathName(), "--preset" });
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_TRUE (missing.output.contains ("--list-presets")) << missing.output;

    // None of the three failing runs may leave an output file.
    EXPECT_FALSE (output.exists());
}
} // namespace
