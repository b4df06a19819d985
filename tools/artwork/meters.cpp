// The VU needle strip and the LED level meter images.
#include "draw.h"
#include "images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace artwork
{

namespace
{
constexpr Colour kNeedle { 0.975, 0.955, 0.900 };

// LED bar colours: dull greyish red at the bottom, bright red at the top.
constexpr Colour kBarBottom { 0.47, 0.29, 0.28 };
constexpr Colour kBarTop { 1.00, 0.17, 0.10 };
constexpr double kSegmentGapLevel = 0.72;
// Across the 4-pixel column the light falls off at the edges.
constexpr double kColumnLevel[4] = { 0.86, 1.0, 0.97, 0.80 };

constexpr Colour kClip { 1.00, 0.14, 0.10 };

std::uint32_t packOpaque (Colour c)
{
    auto channel = [] (double v) { return static_cast<std::uint32_t> (std::lround (std::clamp (v, 0.0, 1.0) * 255.0)); };
    return 0xff000000u | (channel (c.r) << 16) | (channel (c.g) << 8) | channel (c.b);
}

void drawNeedle (cairo_t* cr, int frame)
{
    const Rect& bounds = panel::kVuNeedle;
    const Point pivot { vu::kPivot.x - bounds.x, vu::kPivot.y - bounds.y };
    const double coverTop = vu::kCoverTop - bounds.y;
    const double angle = vu::angleForFrame (frame);

    // The needle disappears under the cover plate.
    cairo_rectangle (cr, 0, 0, bounds.w, coverTop);
    cairo_clip (cr);

    const double tip = vu::kNeedleTipRadius, root = 30.0;
    auto needle = [&] (cairo_t* c) {
        constexpr double kRootHalf = 0.95, kTipHalf = 0.45;
        const Point r0 = polar (pivot, root, angle), t0 = polar (pivot, tip, angle);
        const double a = degToRad (angle);
        const double nx = std::cos (a), ny = std::sin (a); // across the needle
        cairo_move_to (c, r0.x - nx * kRootHalf, r0.y - ny * kRootHalf);
        cairo_line_to (c, t0.x - nx * kTipHalf, t0.y - ny * kTipHalf);
        cairo_line_to (c, t0.x + nx * kTipHalf, t0.y + ny * kTipHalf);
        cairo_line_to (c, r0.x + nx * kRootHalf, r0.y + ny * kRootHalf);
        cairo_close_path (c);
    };

    // The needle floats a little above the face: its shadow falls down and right.
    softShadow (
        cr, [&] (cairo_t* c) { needle (c); cairo_fill (c); }, 1.6, 2.4, 1.0, withAlpha (palette::kShadow, 0.9));
    needle (cr);
    setColour (cr, kNeedle);
    cairo_fill (cr);
}
} // namespace

Bitmap renderVuNeedle (int scale)
{
    return makeStrip (panel::kVuNeedle.w, panel::kVuNeedle.h, vu::kFrames, scale, drawNeedle);
}

// The bar is built of design-pixel cells (LED rows and a column profile), with
// no edge between them that a higher resolution could sharpen: at `scale`
// every cell covers its block of device pixels.
Bitmap renderMeterBar (int scale)
{
    const Rect& bar = panel::kMeterBarLeft;
    const int rows = bar.h, frames = rows + 1;
    Bitmap strip;
    strip.width = bar.w * scale;
    strip.height = rows * frames * scale;
    strip.pixels.assign (std::size_t (strip.width) * std::size_t (strip.height), 0u);

    // Frame n lights the bottom n rows; each row keeps its own colour, so a
    // taller bar reaches brighter reds.
    for (int frame = 0; frame < frames; ++frame)
        for (int lit = 0; lit < frame; ++lit)
        {
            const int rowFromBottom = lit;
            const double t = static_cast<double> (rowFromBottom) / (rows - 1);
            Colour c = mix (kBarBottom, kBarTop, std::pow (t, 0.8));
            if (meter::isSegmentGap (rowFromBottom))
                c = darker (c, 1.0 - kSegmentGapLevel);

            const int top = (frame * rows + (rows - 1 - rowFromBottom)) * scale;
            for (int y = top; y < top + scale; ++y)
                for (int x = 0; x < strip.width; ++x)
                    strip.pixels[std::size_t (y) * std::size_t (strip.width) + std::size_t (x)]
                        = packOpaque (darker (c, 1.0 - kColumnLevel[x / scale]));
        }
    return strip;
}

Bitmap renderMeterClip (int scale)
{
    const Rect& clip = panel::kMeterClipLeft;
    cairo_surface_t* mark = cairo_image_surface_create (CAIRO_FORMAT_RGB24, clip.w * scale, clip.h * scale);
    cairo_t* cr = cairo_create (mark);
    setColour (cr, kClip);
    cairo_paint (cr);
    cairo_destroy (cr);
    return takeSurface (mark);
}

} // namespace artwork
