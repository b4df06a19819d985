// The fourteen images the editor embeds: their names, geometry, pixel format
// and the function that draws each one. Generation and --check share this table.
// Every image exists at the design resolution and at kHiResFactor times it,
// drawn from the same geometry with the user space scaled.
#pragma once

#include "bitmap.h"
#include "geometry.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace artwork
{

enum class Layout
{
    Single,
    VerticalStrip,
    SideBySide,
};

struct ImageEntry
{
    const char* name; // file stem; the embedded array is <name>_png
    int width;        // at the design resolution
    int height;
    Layout layout;
    int frames;
    bool alpha;       // false: written as RGB without an alpha channel
    bool hasText;     // printed captions, whose glyphs are hinted to each resolution's own pixels
    Bitmap (*render) (int scale);

    int frameWidth() const { return layout == Layout::SideBySide ? width / frames : width; }
    int frameHeight() const { return layout == Layout::VerticalStrip ? height / frames : height; }
};

const std::vector<ImageEntry>& imageTable();

// The resolutions every image is drawn at, in device pixels per design pixel.
constexpr int kScales[] = { 1, panel::kHiResFactor };

// "knobLarge.png" at 1x, "knobLarge_2x.png" at twice the design resolution.
std::string fileName (const ImageEntry& entry, int scale);

// Every image of the table drawn at one scale, in table order.
class ImageSet
{
public:
    explicit ImageSet (int scale);

    // False when a renderer drew at the wrong size (reported on stderr).
    bool isComplete() const { return bitmaps.size() == imageTable().size(); }

    int scale() const { return imageScale; }
    const Bitmap& bitmap (std::size_t index) const { return bitmaps[index]; }
    const Bitmap& find (const char* name) const; // the name must be in the table

private:
    int imageScale;
    std::vector<Bitmap> bitmaps;
};

// Renderers, one per image (panel.cpp, knobs.cpp, controls.cpp, meters.cpp),
// each drawing at `scale` device pixels per design pixel.
Bitmap renderBackground (int scale);
Bitmap renderKnobLarge (int scale);
Bitmap renderKnobMedium (int scale);
Bitmap renderKnobSmall (int scale);
Bitmap renderVuNeedle (int scale);
Bitmap renderMeterBar (int scale);
Bitmap renderMeterClip (int scale);
Bitmap renderButtonSave (int scale);
Bitmap renderButtonDelete (int scale);
Bitmap renderButtonPrevious (int scale);
Bitmap renderButtonNext (int scale);
Bitmap renderSwitchSidechain (int scale);
Bitmap renderSwitchAuto (int scale);
Bitmap renderSwitchCompLimit (int scale);

} // namespace artwork
