/*
 * Implements the shared drawing helpers: colour arithmetic, fonts loaded through FreeType and laid
 * out on a fixed design-resolution context, basic paths, blurred shadows, and the loops that build
 * multi-frame images. `loadFonts` must succeed before `textWidth` or `drawText` is called, because
 * it creates the font faces and the `designMetrics` context they use; `releaseFonts` frees them
 * again. `softShadow` records a shape, rasterises it into an alpha mask in device pixels, blurs it
 * and paints the colour through it; `recessedRect`, `hexNut`, `screw` and `lamp` all build on it.
 * `makeStrip` and `makePair` scale, translate and clip the context for each frame, then pass the
 * surface to `takeSurface`.
 */
#include "draw.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace artwork
{

// ---------------------------------------------------------------- colours

Colour mix (Colour from, Colour to, double t)
{
    // Interpolates every channel, alpha included, linearly: t = 0 gives `from` and t = 1 gives
    // `to`. For example, r 0.2 towards 1.0 at t = 0.5 gives 0.6. t is not clamped, so values
    // outside 0..1 extrapolate.
    return { from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
             from.a + (to.a - from.a) * t };
}

Colour withAlpha (Colour c, double alpha)
{
    c.a = alpha;
    return c;
}

Colour brighter (Colour c, double amount)
{
    // The target keeps `c.a`, so only the colour moves and the alpha stays. For example, r 0.4
    // with amount 0.45 gives 0.4 + 0.6 * 0.45 = 0.67.
    return mix (c, { 1.0, 1.0, 1.0, c.a }, amount);
}

Colour darker (Colour c, double amount)
{
    return mix (c, { 0.0, 0.0, 0.0, c.a }, amount);
}

void setColour (cairo_t* cr, Colour c)
{
    cairo_set_source_rgba (cr, c.r, c.g, c.b, c.a);
}

void addStop (cairo_pattern_t* p, double offset, Colour c)
{
    cairo_pattern_add_color_stop_rgba (p, offset, c.r, c.g, c.b, c.a);
}

double light::facing (double angleDeg)
{
    const double a = degToRad (angleDeg);
    // The dot product of the surface direction (sin a, -cos a), measured clockwise from up with y
    // pointing down, with the light vector, mapped from -1..1 to 0..1. Facing up (0°) gives 0.8,
    // so 0.9; facing down (180°) gives 0.1; facing left (270°) gives 0.8.
    const double dot = std::sin (a) * kDirX - std::cos (a) * kDirY;
    return 0.5 + 0.5 * dot;
}

// ---------------------------------------------------------------- fonts

namespace
{
// Every font is opened from this fixed directory plus the file name in `fonts`.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

struct LoadedFont
{
    Font id;
    const char* file;
    FT_Face ftFace = nullptr;
    cairo_font_face_t* face = nullptr;
};

// Null until `loadFonts` has initialised FreeType, and reset to null by `releaseFonts`.
FT_Library ftLibrary = nullptr;

// A context with the identity transform, used to lay out glyphs by their
// metrics at the design resolution whatever scale the target draws at.
cairo_t* designMetrics = nullptr;
// Both face pointers of each entry stay null until `loadFonts` fills them, so `faceFor` returns
// null before that.
std::array<LoadedFont, 3> fonts { {
    { Font::Sans, "DejaVuSans.ttf" },
    { Font::SansBold, "DejaVuSans-Bold.ttf" },
    { Font::SerifBold, "DejaVuSerif-Bold.ttf" },
} };

cairo_font_face_t* faceFor (Font id)
{
    // A linear search of the three entries; it returns null for an id without a loaded face.
    for (auto& f : fonts)
        if (f.id == id)
            return f.face;
    return nullptr;
}

// Grey-scale anti-aliasing with full hinting: at 6 to 8 pixels the stems land
// on whole pixels and the captions stay crisp instead of smeared.
void applyFont (cairo_t* cr, const TextStyle& style)
{
    cairo_set_font_face (cr, faceFor (style.font));
    cairo_set_font_size (cr, style.size);

    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias (options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style (options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics (options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options (cr, options);
    cairo_font_options_destroy (options);
}

// Glyphs for `text`, spread by the style's tracking, starting at the origin.
std::vector<cairo_glyph_t> layoutGlyphs (const TextStyle& style, const std::string& text, double& width,
                                         double& capHeight)
{
    // Lays the text out on `designMetrics`, whose identity transform makes every position and
    // width come out in design units. `loadFonts` must therefore have succeeded first.
    cairo_t* cr = designMetrics;
    applyFont (cr, style);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font (cr);

    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // Converts the UTF-8 text to glyphs positioned from (0, 0) and asks for no cluster mapping.
    // The glyph array cairo allocates is copied into the vector and then freed.
    cairo_scaled_font_text_to_glyphs (scaled, 0.0, 0.0, text.data(), static_cast<int> (text.size()), &glyphs,
                                      &count, nullptr, nullptr, nullptr);

    std::vector<cairo_glyph_t> result (glyphs, glyphs + count);
    cairo_glyph_free (glyphs);

    // Glyph i moves right by i * tracking. With tracking 1 and four letters the shifts are 0, 1, 2
    // and 3.
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i].x += style.tracking * static_cast<double> (i);

    // Measured from the first glyph's origin to the last one's advance, so
    // the tracking after the last letter is not counted.
    cairo_text_extents_t ink {};
    cairo_scaled_font_glyph_extents (scaled, result.data(), static_cast<int> (result.size()), &ink);
    width = ink.x_advance;

    cairo_text_extents_t h {};
    // The cap height is the ink height of "H" in the same font and size, read from the same
    // context.
    cairo_text_extents (cr, "H", &h);
    capHeight = h.height;
    return result;
}

// The glyphs arrive by value, so adding the offsets leaves the caller's vector alone. The font
// must be set again on `cr`, because the layout was made on `designMetrics`.
void showGlyphs (cairo_t* cr, const TextStyle& style, std::vector<cairo_glyph_t> glyphs, double x, double baseline)
{
    for (auto& g : glyphs)
    {
        g.x += x;
        g.y += baseline;
    }
    applyFont (cr, style);
    setColour (cr, style.colour);
    cairo_show_glyphs (cr, glyphs.data(), static_cast<int> (glyphs.size()));
}
} // namespace

bool loadFonts (std::string& error)
{
    // Each failure stops at once with a message and returns false. Faces opened before the failure
    // stay allocated until `releaseFonts` runs.
    if (FT_Init_FreeType (&ftLibrary) != 0)
    {
        error = "cannot initialise FreeType";
        return false;
    }

    for (auto& f : fonts)
    {
        const std::string path = std::string (kFontDir) + f.file;
        if (FT_New_Face (ftLibrary, path.c_str(), 0, &f.ftFace) != 0)
        {
            error = "cannot load font " + path + " (install fonts-dejavu-core)";
            return false;
        }
        // The cairo face wraps the FreeType face; `releaseFonts` destroys the cairo face before
        // calling `FT_Done_Face`.
        f.face = cairo_ft_font_face_create_for_ft_face (f.ftFace, 0);
    }

    // A 1 x 1 surface is enough, because the context is only used for measuring. The context holds
    // its own reference to the surface, so the local one can be dropped here.
    cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_A8, 1, 1);
    designMetrics = cairo_create (surface);
    cairo_surface_destroy (surface);
    return true;
}

void releaseFonts()
{
    // Frees in dependency order: the context, then each cairo face before its FreeType face, then
    // the library. Resetting every pointer to null makes a second call do nothing.
    if (designMetrics != nullptr)
        cairo_destroy (designMetrics);
    designMetrics = nullptr;
    for (auto& f : fonts)
    {
        if (f.face != nullptr)
            cairo_font_face_destroy (f.face);
        if (f.ftFace != nullptr)
            FT_Done_Face (f.ftFace);
        f.face = nullptr;
        f.ftFace = nullptr;
    }
    if (ftLibrary != nullptr)
        FT_Done_FreeType (ftLibrary);
    ftLibrary = nullptr;
}

// Uses the same layout as `drawText`, so the measured width matches what is drawn, tracking
// included.
double textWidth (const TextStyle& style, const std::string& text)
{
    double width = 0.0, capHeight = 0.0;
    layoutGlyphs (style, text, width, capHeight);
    return width;
}

void drawText (cairo_t* cr, const TextStyle& style, const std::string& text, double x, double centreY, Align align)
{
    // The save and restore keep the font, font options and source colour set by `showGlyphs` from
    // leaking into the caller's context.
    cairo_save (cr);
    double width = 0.0, capHeight = 0.0;
    auto glyphs = layoutGlyphs (style, text, width, capHeight);

    double left = x;
    // For example, Centre with x = 50 and width 20 gives left = 40; Right gives 30.
    if (align == Align::Centre)
        left = x - width / 2.0;
    else if (align == Align::Right)
        left = x - width;

    // With centreY 10 and cap height 5.1, the baseline is round(12.55) = 13.
    showGlyphs (cr, style, std::move (glyphs), std::round (left), std::round (centreY + capHeight / 2.0));
    cairo_restore (cr);
}

// ---------------------------------------------------------------- shapes

void roundedRect (cairo_t* cr, double x, double y, double w, double h, double radius)
{
    // The radius is capped at half the shorter side: w 10, h 4 and radius 3 give r = 2, which
    // turns the short ends into semicircles.
    const double r = std::min (radius, std::min (w, h) / 2.0);
    // Starting a new sub-path keeps the first arc from being joined by a line to the current
    // point.
    cairo_new_sub_path (cr);
    // The four quarter arcs run clockwise from the top-right corner; closing the path supplies the
    // straight sides.
    cairo_arc (cr, x + w - r, y + r, r, -kPi / 2.0, 0.0);
    cairo_arc (cr, x + w - r, y + h - r, r, 0.0, kPi / 2.0);
    cairo_arc (cr, x + r, y + h - r, r, kPi / 2.0, kPi);
    cairo_arc (cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path (cr);
}

void circle (cairo_t* cr, Point centre, double radius)
{
    cairo_new_sub_path (cr);
    cairo_arc (cr, centre.x, centre.y, radius, 0.0, 2.0 * kPi);
    cairo_close_path (cr);
}

void hexagon (cairo_t* cr, Point centre, double radius, double rotationDeg)
{
    cairo_new_sub_path (cr);
    for (int i = 0; i < 6; ++i)
    {
        // The six vertices lie at rotationDeg + 0, 60, …, 300 degrees; the first one starts the
        // path.
        const Point p = polar (centre, radius, rotationDeg + 60.0 * i);
        if (i == 0)
            cairo_move_to (cr, p.x, p.y);
        else
            cairo_line_to (cr, p.x, p.y);
    }
    cairo_close_path (cr);
}

// ---------------------------------------------------------------- shadows

namespace
{
// Separable Gaussian blur of an A8 surface, in place.
void gaussianBlur (cairo_surface_t* surface, double sigma)
{
    // A sigma of zero or less leaves the surface untouched.
    if (sigma <= 0.0)
        return;

    // Flushing before reading the pixels and marking dirty after writing them are both needed for
    // cairo to see the changes.
    cairo_surface_flush (surface);
    const int w = cairo_image_surface_get_width (surface);
    const int h = cairo_image_surface_get_height (surface);
    const int stride = cairo_image_surface_get_stride (surface);
    unsigned char* data = cairo_image_surface_get_data (surface);

    // The kernel reaches 3 sigma on each side: sigma 1.0 gives radius 3, so 7 taps. Normalising
    // the taps to sum to 1 keeps fully covered areas at their alpha.
    const int radius = static_cast<int> (std::ceil (3.0 * sigma));
    std::vector<double> kernel (2 * radius + 1);
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp (-(i * i) / (2.0 * sigma * sigma));
    for (auto& k : kernel)
        k /= sum;

    // The pixels are copied densely, w per row, because the surface stride may be wider than w.
    // Taps that fall outside the image are skipped without renormalising, so values fade towards
    // the border; `softShadow` pads its mask to leave room.
    std::vector<double> a (static_cast<std::size_t> (w * h)), b (a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[y * w + x] = data[y * stride + x];

    auto pass = [&] (const std::vector<double>& src, std::vector<double>& dst, int dx, int dy) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                double acc = 0.0;
                for (int i = -radius; i <= radius; ++i)
                {
                    const int sx = x + i * dx, sy = y + i * dy;
                    if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                        acc += kernel[i + radius] * src[sy * w + sx];
                }
                dst[y * w + x] = acc;
            }
    };
    // A horizontal pass from a into b, then a vertical pass back into a, gives the 2-D blur.
    pass (a, b, 1, 0);
    pass (b, a, 0, 1);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data[y * stride + x] = static_cast<unsigned char> (std::clamp (std::lround (a[y * w + x]), 0L, 255L));
    cairo_surface_mark_dirty (surface);
}
} // namespace

void softShadow (cairo_t* cr, const std::function<void (cairo_t*)>& shape, double dx, double dy, double sigma,
                 Colour colour)
{
    // Record the shape first to learn where its ink lies in device space.
    cairo_matrix_t matrix;
    cairo_get_matrix (cr, &matrix);
    // Sigma is scaled by the square root of the transform's determinant. At scale 2 the
    // determinant is 4, so sigma 0.7 becomes 1.4 device pixels.
    const double deviceSigma = sigma * std::sqrt (std::abs (matrix.xx * matrix.yy - matrix.xy * matrix.yx));
    double deviceDx = dx, deviceDy = dy;
    // Only the scaling and rotation apply to a distance, not the translation.
    cairo_user_to_device_distance (cr, &deviceDx, &deviceDy);

    // An unbounded, alpha-only recording that uses the caller's matrix, so its ink extents come
    // out in device coordinates.
    cairo_surface_t* recording = cairo_recording_surface_create (CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* rc = cairo_create (recording);
    cairo_set_matrix (rc, &matrix);
    shape (rc);
    cairo_destroy (rc);

    double ix = 0, iy = 0, iw = 0, ih = 0;
    cairo_recording_surface_ink_extents (recording, &ix, &iy, &iw, &ih);
    // A shape that draws no ink casts no shadow.
    if (iw <= 0 || ih <= 0)
    {
        cairo_surface_destroy (recording);
        return;
    }

    // The pad covers the blur's reach. With device sigma 1.4, pad = 5 + 1 = 6; ix 2.3 and iw 46
    // then give ox = -4 and w = 49 + 6 + 4 = 59.
    const int pad = static_cast<int> (std::ceil (3.0 * deviceSigma)) + 1;
    const int ox = static_cast<int> (std::floor (ix)) - pad;
    const int oy = static_cast<int> (std::floor (iy)) - pad;
    const int w = static_cast<int> (std::ceil (ix + iw)) + pad - ox;
    const int h = static_cast<int> (std::ceil (iy + ih)) + pad - oy;

    cairo_surface_t* mask = cairo_image_surface_create (CAIRO_FORMAT_A8, w, h);
    cairo_t* mc = cairo_create (mask);
    // Offsetting by (-ox, -oy) puts device point (ox, oy) at the mask's origin.
    cairo_set_source_surface (mc, recording, -ox, -oy);
    cairo_paint (mc);
    cairo_destroy (mc);
    cairo_surface_destroy (recording);

    gaussianBlur (mask, deviceSigma);

    cairo_save (cr);
    // Under the identity matrix the mask is placed in device pixels, shifted by the scaled offset.
    // The caller's clip still applies to it.
    cairo_identity_matrix (cr);
    setColour (cr, colour);
    cairo_mask_surface (cr, mask, ox + deviceDx, oy + deviceDy);
    cairo_restore (cr);
    cairo_surface_destroy (mask);
}

void recessedRect (cairo_t* cr, double x, double y, double w, double h, double radius, Colour fill, double depth)
{
    // The lip below and to the right catches the light.
    cairo_save (cr);
    // The lighter rectangle reaches half a pixel further right and down than the dark one drawn
    // over it, so a thin light lip stays visible on those sides.
    roundedRect (cr, x - 0.5, y - 0.5, w + 1.5, h + 1.5, radius + 0.5);
    setColour (cr, withAlpha (palette::kSteelLight, 0.10));
    cairo_fill (cr);
    roundedRect (cr, x - 0.5, y - 0.5, w + 1.0, h + 1.0, radius + 0.5);
    setColour (cr, withAlpha (palette::kShadow, 0.45));
    cairo_fill (cr);

    roundedRect (cr, x, y, w, h, radius);
    setColour (cr, fill);
    cairo_fill_preserve (cr);
    // The clip limits the shadow that follows to the inside of the recess.
    cairo_clip (cr);

    // The wall at the top left shades the floor of the recess.
    const double margin = 6.0 * depth + 4.0;
    // Filled even-odd, the big rectangle minus the rounded rectangle leaves a frame around the
    // recess. Offset down and right, its shadow falls across the top-left inside edges. The margin
    // keeps the frame's outer edge far outside the clip; depth 1 gives 10.
    softShadow (
        cr,
        [&] (cairo_t* c) {
            cairo_rectangle (c, x - margin, y - margin, w + 2 * margin, h + 2 * margin);
            roundedRect (c, x, y, w, h, radius);
            cairo_set_fill_rule (c, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill (c);
        },
        0.6 * depth, 0.9 * depth, 0.9 * depth, withAlpha (palette::kShadow, 0.85));
    cairo_restore (cr);
}

void hexNut (cairo_t* cr, Point centre, double radius, Colour metal)
{
    const double rotation = 30.0; // flats at top and bottom
    const double inner = radius * 0.80;

    softShadow (
        cr, [&] (cairo_t* c) { hexagon (c, centre, radius, rotation); cairo_fill (c); }, 1.0, 1.4, 1.1,
        withAlpha (palette::kShadow, 0.75));

    // Six chamfers, each lit according to which way it faces.
    for (int i = 0; i < 6; ++i)
    {
        const double a0 = rotation + 60.0 * i, a1 = a0 + 60.0;
        const Point p0 = polar (centre, radius, a0), p1 = polar (centre, radius, a1);
        // Each chamfer is the band between the outer and inner hexagons from a0 to a1; its mid
        // angle picks the brightness.
        const Point q1 = polar (centre, inner, a1), q0 = polar (centre, inner, a0);
        cairo_move_to (cr, p0.x, p0.y);
        cairo_line_to (cr, p1.x, p1.y);
        cairo_line_to (cr, q1.x, q1.y);
        cairo_line_to (cr, q0.x, q0.y);
        cairo_close_path (cr);
        const double f = light::facing ((a0 + a1) / 2.0);
        // f = 0 gives the metal darkened by 0.55 and f = 1 gives it brightened by 0.45.
        setColour (cr, mix (darker (metal, 0.55), brighter (metal, 0.45), f));
        cairo_fill (cr);
    }

    // The flat top face: a soft sheen from the top left.
    hexagon (cr, centre, inner, rotation);
    cairo_pattern_t* top = cairo_pattern_create_linear (centre.x - inner, centre.y - inner, centre.x + inner,
                                                        centre.y + inner);
    addStop (top, 0.0, brighter (metal, 0.25));
    addStop (top, 1.0, darker (metal, 0.20));
    cairo_set_source (cr, top);
    cairo_fill (cr);
    cairo_pattern_destroy (top);

    // The thin stroke sits a quarter pixel inside the outline, so it marks the nut's edge without
    // growing it.
    hexagon (cr, centre, radius - 0.25, rotation);
    cairo_set_line_width (cr, 0.5);
    setColour (cr, withAlpha (palette::kShadow, 0.35));
    cairo_stroke (cr);
}

void screw (cairo_t* cr, Point centre, double radius, double slotDeg)
{
    softShadow (
        cr, [&] (cairo_t* c) { circle (c, centre, radius); cairo_fill (c); }, 0.6, 0.9, 0.8,
        withAlpha (palette::kShadow, 0.7));

    circle (cr, centre, radius);
    // The bright centre of the gradient sits above and to the left, matching the light direction.
    cairo_pattern_t* head = cairo_pattern_create_radial (centre.x - radius * 0.4, centre.y - radius * 0.45, 0.0,
                                                         centre.x, centre.y, radius);
    addStop (head, 0.0, { 0.86, 0.86, 0.84 });
    addStop (head, 0.7, { 0.56, 0.57, 0.58 });
    addStop (head, 1.0, { 0.30, 0.31, 0.33 });
    cairo_set_source (cr, head);
    cairo_fill (cr);

    // The slot runs through the centre between points at 0.8 of the radius on opposite sides, and
    // is 0.32 of the radius wide.
    const Point a = polar (centre, radius * 0.8, slotDeg), b = polar (centre, radius * 0.8, slotDeg + 180.0);
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width (cr, radius * 0.32);
    cairo_move_to (cr, a.x, a.y);
    cairo_line_to (cr, b.x, b.y);
    setColour (cr, { 0.16, 0.16, 0.17 });
    cairo_stroke (cr);
    // The slot's lower edge catches light.
    cairo_move_to (cr, a.x + 0.3, a.y + 0.45);
    cairo_line_to (cr, b.x + 0.3, b.y + 0.45);
    cairo_set_line_width (cr, 0.35);
    setColour (cr, withAlpha ({ 0.9, 0.9, 0.9 }, 0.35));
    cairo_stroke (cr);
}

void lamp (cairo_t* cr, Point centre, bool lit)
{
    const double bezel = sw::kLampBezelRadius, lens = sw::kLampRadius;
    constexpr double kGlow = 4.0; // how far a lit lamp's light spreads past its bezel

    // The glow is painted first so the shadow and bezel cover its inner part. It starts 1 pixel
    // inside the bezel, so no gap shows at the rim.
    if (lit)
    {
        // Light spilling onto the panel around the bezel.
        cairo_pattern_t* glow = cairo_pattern_create_radial (centre.x, centre.y, bezel - 1.0, centre.x, centre.y,
                                                             bezel + kGlow);
        addStop (glow, 0.0, withAlpha ({ 1.0, 0.22, 0.12 }, 0.45));
        addStop (glow, 1.0, withAlpha ({ 1.0, 0.22, 0.12 }, 0.0));
        circle (cr, centre, bezel + kGlow);
        cairo_set_source (cr, glow);
        cairo_fill (cr);
        cairo_pattern_destroy (glow);
    }

    softShadow (
        cr, [&] (cairo_t* c) { circle (c, centre, bezel); cairo_fill (c); }, 0.9, 1.3, 1.0,
        withAlpha (palette::kShadow, 0.7));

    // Chrome bezel: a ring lit on its upper left.
    circle (cr, centre, bezel);
    cairo_pattern_t* ring = cairo_pattern_create_linear (centre.x - bezel, centre.y - bezel, centre.x + bezel,
                                                         centre.y + bezel);
    addStop (ring, 0.0, { 0.93, 0.93, 0.92 });
    addStop (ring, 0.5, { 0.55, 0.56, 0.57 });
    addStop (ring, 1.0, { 0.22, 0.23, 0.24 });
    cairo_set_source (cr, ring);
    cairo_fill (cr);
    cairo_pattern_destroy (ring);

    // The lens sits in the bezel: its seat is shaded the other way.
    circle (cr, centre, lens + 0.8);
    cairo_pattern_t* seat = cairo_pattern_create_linear (centre.x - lens, centre.y - lens, centre.x + lens,
                                                         centre.y + lens);
    addStop (seat, 0.0, { 0.18, 0.18, 0.19 });
    addStop (seat, 1.0, { 0.80, 0.80, 0.80 });
    cairo_set_source (cr, seat);
    cairo_fill (cr);

    circle (cr, centre, lens);
    cairo_pattern_t* glass = cairo_pattern_create_radial (centre.x, centre.y, 0.0, centre.x, centre.y, lens);
    if (lit)
    {
        addStop (glass, 0.0, { 1.0, 0.86, 0.62 });
        addStop (glass, 0.35, { 1.0, 0.38, 0.18 });
        addStop (glass, 0.85, { 0.86, 0.10, 0.06 });
        addStop (glass, 1.0, { 0.55, 0.05, 0.03 });
    }
    else
    {
        addStop (glass, 0.0, { 0.34, 0.07, 0.06 });
        addStop (glass, 0.7, { 0.21, 0.04, 0.04 });
        addStop (glass, 1.0, { 0.10, 0.02, 0.02 });
    }
    cairo_set_source (cr, glass);
    cairo_fill (cr);
    cairo_pattern_destroy (glass);
    cairo_pattern_destroy (seat);

    // The light source mirrored in the curved glass.
    const Point h { centre.x - lens * 0.38, centre.y - lens * 0.42 };
    // The highlight sits above and to the left, brighter when the lamp is lit.
    cairo_pattern_t* glint = cairo_pattern_create_radial (h.x, h.y, 0.0, h.x, h.y, lens * 0.55);
    addStop (glint, 0.0, withAlpha ({ 1.0, 1.0, 1.0 }, lit ? 0.85 : 0.55));
    addStop (glint, 1.0, withAlpha ({ 1.0, 1.0, 1.0 }, 0.0));
    circle (cr, h, lens * 0.55);
    cairo_set_source (cr, glint);
    cairo_fill (cr);
    cairo_pattern_destroy (glint);
}

// ---------------------------------------------------------------- frames

Bitmap makeStrip (int frameWidth, int frameHeight, int frames, int scale,
                            const std::function<void (cairo_t*, int)>& drawFrame)
{
    // A 26 x 21 frame with 3 frames at scale 2 gives a 52 x 126 surface.
    cairo_surface_t* strip
        = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, frameWidth * scale, frameHeight * frames * scale);
    cairo_t* cr = cairo_create (strip);
    cairo_scale (cr, scale, scale);
    for (int k = 0; k < frames; ++k)
    {
        // Each frame saves and restores the context, so the translation, clip and any state set by
        // `drawFrame` stay within that frame.
        cairo_save (cr);
        // The translation is in design units, because the scale was applied first.
        cairo_translate (cr, 0.0, static_cast<double> (k) * frameHeight);
        cairo_rectangle (cr, 0, 0, frameWidth, frameHeight);
        cairo_clip (cr);
        drawFrame (cr, k);
        cairo_restore (cr);
    }
    cairo_destroy (cr);
    // The surface is handed to `takeSurface` rather than destroyed here.
    return takeSurface (strip);
}

Bitmap makePair (int frameWidth, int frameHeight, int scale,
                           const std::function<void (cairo_t*, int)>& drawFrame)
{
    // Frames sit side by side: a 26 x 21 frame at scale 2 gives a 104 x 42 surface.
    cairo_surface_t* pair
        = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, frameWidth * 2 * scale, frameHeight * scale);
    cairo_t* cr = cairo_create (pair);
    cairo_scale (cr, scale, scale);
    for (int k = 0; k < 2; ++k)
    {
        cairo_save (cr);
        // Frame k starts k frame widths to the right, in design units.
        cairo_translate (cr, static_cast<double> (k) * frameWidth, 0.0);
        cairo_rectangle (cr, 0, 0, frameWidth, frameHeight);
        cairo_clip (cr);
        drawFrame (cr, k);
        cairo_restore (cr);
    }
    cairo_destroy (cr);
    return takeSurface (pair);
}

} // namespace artwork
