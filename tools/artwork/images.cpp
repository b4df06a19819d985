#include "images.h"

namespace artwork
{

const std::vector<ImageEntry>& imageTable()
{
    // Sizes and frame counts are fixed by the editor code that blits them.
    static const std::vector<ImageEntry> table {
        { "background", 300, 630, Layout::Single, 1, false, renderBackground },
        { "knobLarge", 110, 14732, Layout::VerticalStrip, 127, true, renderKnobLarge },
        { "knobMedium", 52, 6731, Layout::VerticalStrip, 127, true, renderKnobMedium },
        { "knobSmall", 21, 2794, Layout::VerticalStrip, 127, true, renderKnobSmall },
        { "vuNeedle", 201, 7584, Layout::VerticalStrip, 96, true, renderVuNeedle },
        { "meterBar", 4, 19740, Layout::VerticalStrip, 141, true, renderMeterBar },
        { "meterClip", 4, 2, Layout::Single, 1, false, renderMeterClip },
        { "buttonSave", 52, 21, Layout::SideBySide, 2, true, renderButtonSave },
        { "buttonDelete", 52, 21, Layout::SideBySide, 2, true, renderButtonDelete },
        { "buttonPrevious", 52, 21, Layout::SideBySide, 2, true, renderButtonPrevious },
        { "buttonNext", 52, 21, Layout::SideBySide, 2, true, renderButtonNext },
        { "switchSidechain", 82, 64, Layout::SideBySide, 2, true, renderSwitchSidechain },
        { "switchAuto", 110, 31, Layout::SideBySide, 2, true, renderSwitchAuto },
        { "switchCompLimit", 216, 46, Layout::SideBySide, 2, true, renderSwitchCompLimit },
    };
    return table;
}

} // namespace artwork
