#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <map>
#include <vector>

// The factory preset table of README.md, read as a user reads it: each row's name and the value
// of every parameter whose column header names its ID in backticks. Tests compare what the
// plug-in loads with this table, so the table cannot drift from the presets.
struct FactoryPresetRow
{
    juce::String name;
    std::map<juce::String, double> values; // by parameter ID
    std::map<juce::String, juce::String> cells; // the same as written, e.g. "on" or "4x"
};

// Parses a cell: "on"/"off" for switches, "2x" for the oversampling factor (stored as its
// index), otherwise a number.
inline double factoryPresetCellValue (const juce::String& cell)
{
    const auto text = cell.trim();
    if (text == "on")
        return 1.0;
    if (text == "off")
        return 0.0;
    if (text.endsWith ("x"))
        return std::log2 (text.dropLastCharacters (1).getDoubleValue());
    return text.replace (juce::CharPointer_UTF8 ("\xe2\x88\x92"), "-").getDoubleValue(); // a typeset minus too
}

// The rows of the first table after the line "### Factory presets"; empty when there is none.
inline std::vector<FactoryPresetRow> readFactoryPresetTable (const juce::File& readme)
{
    juce::StringArray lines;
    lines.addLines (readme.loadFileAsString());
    const auto heading = lines.indexOf ("### Factory presets");
    if (heading < 0)
        return {};

    const auto cellsOf = [] (const juce::String& line)
    {
        juce::StringArray cells;
        cells.addTokens (line.trim().trimCharactersAtStart ("|").trimCharactersAtEnd ("|"), "|", "");
        cells.trim();
        return cells;
    };

    std::vector<FactoryPresetRow> rows;
    juce::StringArray ids; // per column: the parameter's ID, or empty
    for (int i = heading + 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (! line.trimStart().startsWith ("|"))
        {
            if (ids.isEmpty())
                continue; // text before the table
            break;
        }

        const auto cells = cellsOf (line);
        if (ids.isEmpty())
        {
            for (const auto& header : cells)
                ids.add (header.containsChar ('`') ? header.fromFirstOccurrenceOf ("`", false, false).upToFirstOccurrenceOf ("`", false, false)
                                                   : juce::String());
            continue;
        }
        if (cells[0].containsOnly ("-: "))
            continue; // the rule under the header

        FactoryPresetRow row;
        row.name = cells[0].unquoted().removeCharacters ("*");
        for (int c = 1; c < juce::jmin (cells.size(), ids.size()); ++c)
            if (ids[c].isNotEmpty())
            {
                row.values[ids[c]] = factoryPresetCellValue (cells[c]);
                row.cells[ids[c]] = cells[c];
            }
        rows.push_back (row);
    }
    return rows;
}
