/*
 * Holds the fixed table of images, each with its name, design size, frame layout, pixel format and
 * renderer, and renders all of them at one scale into an ImageSet. Bitmaps are stored in table
 * order, so an index or a name found in the table picks the matching bitmap.
 */
#include "images.h"

#include <iostream>

namespace artwork
{

// Built once; entry order decides the order bitmaps are drawn, stored and written in.
const std::vector<ImageEntry>& imageTable()
{
    // Sizes and frame counts are fixed by the editor code that blits them.
    static const std::vector<ImageEntry> table {
        { "background", 300, 630, Layout::Single, 1, false, true, renderBackground },
        { "knobLarge", 110, 14732, Layout::VerticalStrip, 127, true, false, renderKnobLarge },
        { "knobMedium", 52, 6731, Layout::VerticalStrip, 127, true, false, renderKnobMedium },
        { "knobSmall", 21, 2794, Layout::VerticalStrip, 127, true, false, renderKnobSmall },
        { "vuNeedle", 201, 7584, Layout::VerticalStrip, 96, true, false, renderVuNeedle },
        { "meterBar", 4, 19740, Layout::VerticalStrip, 141, true, false, renderMeterBar },
        { "meterClip", 4, 2, Layout::Single, 1, false, false, renderMeterClip },
        { "buttonSave", 52, 21, Layout::SideBySide, 2, true, false, renderButtonSave },
        { "buttonDelete", 52, 21, Layout::SideBySide, 2, true, false, renderButtonDelete },
        { "buttonPrevious", 52, 21, Layout::SideBySide, 2, true, false, renderButtonPrevious },
        { "buttonNext", 52, 21, Layout::SideBySide, 2, true, false, renderButtonNext },
        { "switchSidechain", 82, 64, Layout::SideBySide, 2, true, false, renderSwitchSidechain },
        { "switchAuto", 110, 31, Layout::SideBySide, 2, true, false, renderSwitchAuto },
        { "switchCompLimit", 216, 46, Layout::SideBySide, 2, true, false, renderSwitchCompLimit },
    };
    return table;
}

std::string fileName (const ImageEntry& entry, int scale)
{
    // Only scale 1 has no suffix; scale 3, for instance, would give "knobLarge_3x.png".
    const std::string suffix = scale == 1 ? "" : "_" + std::to_string (scale) + "x";
    return entry.name + suffix + ".png";
}

ImageSet::ImageSet (int scale) : imageScale (scale)
{
    for (const auto& entry : imageTable())
    {
        Bitmap bitmap = entry.render (scale);
        // Every renderer must fill exactly its design size times the scale, e.g. knobLarge at 2
        // must be 220 x 29464.
        if (bitmap.width != entry.width * scale || bitmap.height != entry.height * scale)
        {
            std::cerr << fileName (entry, scale) << ": drawn at the wrong size\n";
            // Stopping at the first bad image leaves bitmaps shorter than the table, which
            // isComplete reports.
            return;
        }
        bitmaps.push_back (std::move (bitmap));
    }
}

const Bitmap& ImageSet::find (const char* name) const
{
    const auto& table = imageTable();
    std::size_t i = 0;
    // Index i of bitmaps belongs to table entry i, and the scan stops at the last stored bitmap,
    // so an unmatched name yields that one.
    while (i + 1 < bitmaps.size() && std::string (table[i].name) != name)
        ++i;
    return bitmaps[i];
}

} // namespace artwork
