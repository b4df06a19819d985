/*
 * Draws the application icon at each requested pixel size and names the file each size is written
 * to. renderAppIcon sets up an ARGB surface whose user space is scaled so that a 100-unit grid
 * fills it, then draws the plate and the knob on that grid in that order, the knob over the plate.
 * Stroke widths get the scale too, so thin lines can be widened at small sizes.
 */
#include "icons.h"

#include "draw.h"

#include <algorithm>

namespace artwork
{

// Built once on first call and handed out by reference, so callers iterate the same seven sizes.
const std::vector<int>& iconSizes()
{
    static const std::vector<int> sizes { 16, 32, 48, 64, 128, 256, 512 };
    return sizes;
}

// The size appears twice because the theme folders are square, e.g. 48 gives
// "icons/hicolor/48x48/apps/brevane.png".
std::string iconPath (int size)
{
    const std::string edge = std::to_string (size);
    return "icons/hicolor/" + edge + "x" + edge + "/apps/brevane.png";
}

namespace
{
// The icon is drawn on a 100 x 100 grid, scaled to the target size.
constexpr double kGrid = 100.0;
constexpr Point kCentre { 50.0, 51.0 };
constexpr double kSkirt = 35.0, kGroove = 31.0, kCap = 24.0;
constexpr double kValueDeg = 70.0; // the pointer, a little past two o'clock

void plate (cairo_t* cr)
{
    // The shadow is painted first so the plate covers all of it except the part offset down and to
    // the right.
    softShadow (
        cr, [] (cairo_t* c) { roundedRect (c, 5.0, 5.0, 90.0, 90.0, 17.0); cairo_fill (c); }, 0.8, 1.6, 1.8,
        withAlpha (palette::kShadow, 0.6));
    // The plate's path is built again here for the gradient fill and the outline, which share it
    // through cairo_fill_preserve.
    roundedRect (cr, 5.0, 5.0, 90.0, 90.0, 17.0);
    cairo_pattern_t* paint = cairo_pattern_create_linear (5.0, 5.0, 50.0, 95.0);
    addStop (paint, 0.0, brighter (palette::kPanel, 0.12));
    addStop (paint, 1.0, darker (palette::kPanel, 0.25));
    cairo_set_source (cr, paint);
    cairo_fill_preserve (cr);
    cairo_pattern_destroy (paint);
    cairo_set_line_width (cr, 1.2);
    setColour (cr, withAlpha ({ 0, 0, 0 }, 0.5));
    cairo_stroke (cr);
}

// `minimum` keeps strokes at least that many device pixels wide at small sizes.
double strokeWidth (double onGrid, double minimum, double scale)
{
    // Dividing by scale turns device pixels into grid units: at 16 px the scale is 0.16, so the
    // groove gets max(5, 2 / 0.16) = 12.5 units, which is 2 device pixels; at 512 px, 2 / 5.12 is
    // about 0.39 and the grid width of 5 wins.
    return std::max (onGrid, minimum / scale);
}

void knobWithArc (cairo_t* cr, double scale)
{
    softShadow (
        cr, [] (cairo_t* c) { circle (c, kCentre, kSkirt); cairo_fill (c); }, 1.5, 2.6, 2.2,
        withAlpha (palette::kShadow, 0.8));

    circle (cr, kCentre, kSkirt);
    cairo_pattern_t* skirt = cairo_pattern_create_linear (kCentre.x - 20, kCentre.y - 28, kCentre.x + 20,
                                                          kCentre.y + 28);
    addStop (skirt, 0.0, { 0.34, 0.345, 0.355 });
    addStop (skirt, 1.0, { 0.045, 0.045, 0.05 });
    cairo_set_source (cr, skirt);
    cairo_fill (cr);
    cairo_pattern_destroy (skirt);

    // The arc stroked below is 0.8 of this width, so it stays inside the dark groove at every
    // size.
    const double grooveWidth = strokeWidth (5.0, 2.0, scale);
    cairo_set_line_width (cr, grooveWidth);
    circle (cr, kCentre, kGroove);
    setColour (cr, { 0.035, 0.035, 0.04 });
    cairo_stroke (cr);

    // The value arc runs clockwise from seven o'clock to the pointer.
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width (cr, grooveWidth * 0.8);
    cairo_new_sub_path (cr);
    // cairo counts angles from three o'clock, so 90 is subtracted from the twelve-o'clock angles:
    // the arc runs from -240 to -20 degrees, increasing, which is clockwise on a y-down surface.
    cairo_arc (cr, kCentre.x, kCentre.y, kGroove, degToRad (-knob::kSweepDeg - 90.0), degToRad (kValueDeg - 90.0));
    setColour (cr, { 0.905, 0.150, 0.105 });
    cairo_stroke (cr);

    circle (cr, kCentre, kCap);
    cairo_pattern_t* cap = cairo_pattern_create_radial (kCentre.x - 8.0, kCentre.y - 9.0, 1.0, kCentre.x, kCentre.y,
                                                        kCap);
    addStop (cap, 0.0, { 0.30, 0.305, 0.315 });
    addStop (cap, 0.55, { 0.11, 0.112, 0.12 });
    addStop (cap, 1.0, { 0.04, 0.04, 0.045 });
    cairo_set_source (cr, cap);
    cairo_fill_preserve (cr);
    cairo_pattern_destroy (cap);
    cairo_set_line_width (cr, strokeWidth (1.2, 0.6, scale));
    setColour (cr, withAlpha ({ 1, 1, 1 }, 0.25));
    cairo_stroke (cr);

    // The pointer runs from radius 8 to 21, inside the cap of radius 24, so it is drawn last over
    // the cap.
    const Point a = polar (kCentre, 8.0, kValueDeg), b = polar (kCentre, 21.0, kValueDeg);
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width (cr, strokeWidth (4.0, 1.6, scale));
    cairo_move_to (cr, a.x, a.y);
    cairo_line_to (cr, b.x, b.y);
    setColour (cr, { 0.965, 0.955, 0.925 });
    cairo_stroke (cr);
}
} // namespace

Bitmap renderAppIcon (int size)
{
    cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create (surface);
    // For example, 256 px gives a scale of 2.56, so the grid point (50, 51) lands at (128,
    // 130.56).
    const double scale = size / kGrid;
    cairo_scale (cr, scale, scale);
    plate (cr);
    knobWithArc (cr, scale);
    cairo_destroy (cr);
    return takeSurface (surface);
}

} // namespace artwork
