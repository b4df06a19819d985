// The fourteen images the editor embeds: their names, geometry, pixel format
// and the function that draws each one. Generation and --check share this table.
#pragma once

#include <cairo.h>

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
    int width;
    int height;
    Layout layout;
    int frames;
    bool alpha;       // false: written as RGB without an alpha channel
    cairo_surface_t* (*render)();

    int frameWidth() const { return layout == Layout::SideBySide ? width / frames : width; }
    int frameHeight() const { return layout == Layout::VerticalStrip ? height / frames : height; }
};

const std::vector<ImageEntry>& imageTable();

// Renderers, one per image (panel.cpp, knobs.cpp, controls.cpp, meters.cpp).
cairo_surface_t* renderBackground();
cairo_surface_t* renderKnobLarge();
cairo_surface_t* renderKnobMedium();
cairo_surface_t* renderKnobSmall();
cairo_surface_t* renderVuNeedle();
cairo_surface_t* renderMeterBar();
cairo_surface_t* renderMeterClip();
cairo_surface_t* renderButtonSave();
cairo_surface_t* renderButtonDelete();
cairo_surface_t* renderButtonPrevious();
cairo_surface_t* renderButtonNext();
cairo_surface_t* renderSwitchSidechain();
cairo_surface_t* renderSwitchAuto();
cairo_surface_t* renderSwitchCompLimit();

// Composites the panel with its moving parts at a few settings (preview.cpp).
// `images` holds the rendered surfaces in table order.
cairo_surface_t* renderPreview (const std::vector<cairo_surface_t*>& images);

} // namespace artwork
