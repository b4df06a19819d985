// The front panel: paint, print and the fixed parts of every control. Each
// block below places its captions around the control bounds in geometry.h.
#include "draw.h"
#include "images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace artwork
{

namespace
{
using namespace panel;

// Print sizes, in pixels at 1x. Captions are bold with one pixel of tracking;
// below about 6 px DejaVu's counters fill in, so nothing is printed smaller.
const TextStyle kCaption { Font::SansBold, 7.0, palette::kPrint, 1.0 };
const TextStyle kRangeLabel { Font::SansBold, 6.5, palette::kPrintDim, 0.0 };
const TextStyle kVuMajor { Font::SansBold, 7.0, palette::kVuPrint, 0.0 };
const TextStyle kVuOver { Font::SansBold, 7.0, palette::kRed, 0.0 };
const TextStyle kVuInner { Font::SansBold, 6.0, mix (palette::kVuPrint, palette::kVuFace, 0.2), 0.0 };
const TextStyle kVuCaption { Font::SansBold, 9.0, palette::kVuPrint, 1.0 };

Point centreOf (const Rect& r, Point inFrame) { return { r.x + inFrame.x, r.y + inFrame.y }; }

// ---------------------------------------------------------------- paint

// Fine horizontal graining, as on brushed and painted aluminium. A fixed seed
// keeps the output identical from run to run. The grain is a texture of design
// pixels: at a higher `scale` each design pixel's factor covers its block of
// device pixels, so every resolution shows the same grain.
void brushedGrain (cairo_surface_t* surface, int scale)
{
    cairo_surface_flush (surface);
    // Width and height are in design pixels. Integer division is exact here because
    // renderBackground makes the surface exactly `scale` times the design size.
    const int w = cairo_image_surface_get_width (surface) / scale;
    const int h = cairo_image_surface_get_height (surface) / scale;
    // Stride is the byte length of one device row and can be larger than width times 4, so rows
    // are addressed through it and not through the width.
    const int stride = cairo_image_surface_get_stride (surface);
    unsigned char* data = cairo_image_surface_get_data (surface);

    // An xorshift32 generator. The fixed non-zero seed makes every run produce the same grain.
    std::uint32_t state = 0x2545f491u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 16 bits are mapped onto -0.5..0.5. For example, 0 gives -0.5 and 65535 gives
        // +0.5.
        return (state & 0xffff) / 65535.0 - 0.5;
    };

    constexpr double kStreakAmount = 0.050, kFleckAmount = 0.022;
    std::vector<double> streak (w), factor (w);
    for (int y = 0; y < h; ++y)
    {
        // Each row: noise smeared along x, so the grain runs horizontally.
        double s = next();
        // This is a one-pole smoothing filter: each value is 82% of the previous one plus 18% of
        // fresh noise in ±1. Neighbouring pixels are therefore correlated, and the grain stretches
        // along x. The value stays within ±1.
        for (int x = 0; x < w; ++x)
            streak[x] = s = 0.82 * s + 0.18 * next() * 2.0;
        // This shifts the whole row by up to ±0.25, which gives faint horizontal banding between
        // rows.
        const double rowOffset = next() * 0.5;
        for (int x = 0; x < w; ++x)
            factor[x] = 1.0 + kStreakAmount * (streak[x] + rowOffset) + kFleckAmount * next();

        // Each design row fills `scale` device rows with the same factors. For example, at scale
        // 2, design row 3 writes device rows 6 and 7.
        for (int deviceY = y * scale; deviceY < (y + 1) * scale; ++deviceY)
        {
            // In cairo's RGB24 format each pixel is a 32-bit word with red in bits 16..23, green
            // in 8..15 and blue in 0..7.
            auto* row = reinterpret_cast<std::uint32_t*> (data + deviceY * stride);
            for (int deviceX = 0; deviceX < w * scale; ++deviceX)
            {
                // Dividing by `scale` maps each device column back to its design column, so a
                // scale × scale block shares one factor.
                const double k = factor[deviceX / scale];
                const std::uint32_t p = row[deviceX];
                auto scaled = [k] (std::uint32_t v) {
                    // Each channel is multiplied, rounded and clamped to 0..255. Without the
                    // clamp, a bright channel with a factor above 1 could carry into the next
                    // byte.
                    return static_cast<std::uint32_t> (std::clamp (std::lround (v * k), 0L, 255L));
                };
                // The top byte, which is unused in RGB24, is kept unchanged. Each colour channel
                // is scaled separately.
                row[deviceX] = (p & 0xff000000u) | (scaled ((p >> 16) & 0xff) << 16)
                               | (scaled ((p >> 8) & 0xff) << 8) | scaled (p & 0xff);
            }
        }
    }
    // This tells cairo that the pixel data changed behind its back, so later drawing on `cr` sees
    // the grained pixels.
    cairo_surface_mark_dirty (surface);
}

// The order here matters. The grain edits whatever pixels exist at the time it runs, so it must
// come after the gradient, and anything drawn later stays smooth. `surface` must be the target of
// `cr`.
void panelPaint (cairo_t* cr, cairo_surface_t* surface, int scale)
{
    // Lighter towards the top left, where the light comes from.
    cairo_pattern_t* g = cairo_pattern_create_linear (0, 0, kWidth * 0.5, kHeight);
    addStop (g, 0.0, brighter (palette::kPanel, 0.06));
    addStop (g, 1.0, darker (palette::kPanel, 0.12));
    cairo_set_source (cr, g);
    cairo_paint (cr);
    cairo_pattern_destroy (g);

    brushedGrain (surface, scale);

    // A faint bevel where the panel's edge turns away.
    cairo_set_line_width (cr, 1.0);
    // The half-pixel offsets place each 1-pixel stroke on a single column or row instead of
    // blurring it across two. The top and left edges are lit in white.
    cairo_move_to (cr, 0.5, kHeight);
    cairo_line_to (cr, 0.5, 0.5);
    cairo_line_to (cr, kWidth, 0.5);
    setColour (cr, withAlpha ({ 1, 1, 1 }, 0.18));
    cairo_stroke (cr);
    // The right and bottom edges are stroked dark, as the side turned away from the light.
    cairo_move_to (cr, kWidth - 0.5, 0);
    cairo_line_to (cr, kWidth - 0.5, kHeight - 0.5);
    cairo_line_to (cr, 0, kHeight - 0.5);
    setColour (cr, withAlpha ({ 0, 0, 0 }, 0.45));
    cairo_stroke (cr);
}

// An engraved rule: a dark groove with light on its lower edge.
void engravedLine (cairo_t* cr, double x0, double x1, double y)
{
    // Two 1-pixel strokes are drawn: a dark one on row y, then a faint light one on the row below,
    // which reads as the groove's lit lower lip.
    cairo_set_line_width (cr, 1.0);
    cairo_move_to (cr, x0, y + 0.5);
    cairo_line_to (cr, x1, y + 0.5);
    setColour (cr, withAlpha ({ 0, 0, 0 }, 0.45));
    cairo_stroke (cr);
    cairo_move_to (cr, x0, y + 1.5);
    cairo_line_to (cr, x1, y + 1.5);
    setColour (cr, withAlpha ({ 1, 1, 1 }, 0.09));
    cairo_stroke (cr);
}

// ---------------------------------------------------------------- top rows

void presetBar (cairo_t* cr)
{
    // The bar is inset 1.5 pixels from the panel's top, left and right edges and is 31 pixels
    // tall.
    recessedRect (cr, 1.5, 1.5, kWidth - 3.0, 31.0, 4.0, palette::kRecess, 1.6);

    // The preset name window, sunk a little deeper into the bar.
    const Rect& box = kPresetBox;
    // Insetting by half a pixel on every side keeps the drawing inside kPresetBox.
    recessedRect (cr, box.x + 0.5, box.y + 0.5, box.w - 1.0, box.h - 1.0, 2.5, { 0.045, 0.048, 0.052 }, 1.2);
}

void oversamplingRow (cairo_t* cr)
{
    const Rect& box = kOversamplingBox;
    recessedRect (cr, box.x + 0.5, box.y + 0.5, box.w - 1.0, box.h - 1.0, 2.5, palette::kRecess, 1.2);
    // The caption is right-aligned 6 pixels to the left of the box, at the box's mid height.
    drawText (cr, kCaption, "OVERSAMPLING", box.x - 6.0, box.y + box.h / 2.0, Align::Right);
}

// ---------------------------------------------------------------- VU meter

// Face and bezel around the needle strip's frame.
constexpr double kBezelX = 38.0, kBezelY = 66.0, kBezelW = 225.0, kBezelH = 119.0, kBezelRadius = 7.0;
// The face is inset from the bezel by this width on every side. For example, it starts at (42, 70)
// and is 217 wide.
constexpr double kBezelWidth = 4.0;
constexpr double kFaceX = kBezelX + kBezelWidth, kFaceY = kBezelY + kBezelWidth;
constexpr double kFaceW = kBezelW - 2.0 * kBezelWidth;
// This is the inner bottom edge of the bezel, 66 + 119 - 4 = 181. The face and the cover plate
// both end here.
constexpr double kCoverBottom = kBezelY + kBezelH - kBezelWidth;

// Draws a radial tick from the VU pivot between two radii. Butt caps keep its length exactly outer
// minus inner.
void tick (cairo_t* cr, double inner, double outer, double angleDeg, double width, Colour colour)
{
    const Point a = polar (vu::kPivot, inner, angleDeg), b = polar (vu::kPivot, outer, angleDeg);
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width (cr, width);
    cairo_move_to (cr, a.x, a.y);
    cairo_line_to (cr, b.x, b.y);
    setColour (cr, colour);
    cairo_stroke (cr);
}

// Angles here are measured from straight up. Subtracting 90° converts them to cairo's angles,
// which are measured from +x and run clockwise on screen. The new sub-path stops cairo from
// joining the arc to any current point.
void arcBand (cairo_t* cr, double radius, double fromDeg, double toDeg, double width, Colour colour)
{
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width (cr, width);
    cairo_new_sub_path (cr);
    cairo_arc (cr, vu::kPivot.x, vu::kPivot.y, radius, degToRad (fromDeg - 90.0), degToRad (toDeg - 90.0));
    setColour (cr, colour);
    cairo_stroke (cr);
}

void vuScale (cairo_t* cr)
{
    const Colour print = palette::kVuPrint;
    const double arcR = vu::kArcRadius;
    // The 0 mark sits at the last frame's angle, and the over zone runs from there to the +3 dB
    // position.
    const double zeroDeg = vu::angleForFrame (vu::kLastFrame);
    const double endDeg = vu::angleForFrame (vu::frameForOverDb (3.0));

    // Main arc, then the red over-zone band riding on top of it.
    arcBand (cr, arcR, vu::kStartDeg, zeroDeg, 1.0, print);
    // The red band is 4 wide and centred 2 outside the main arc, so it spans from arcR to arcR +
    // 4. The next call continues the thin base arc in red.
    arcBand (cr, arcR + 2.0, zeroDeg, endDeg, 4.0, palette::kRed);
    arcBand (cr, arcR, zeroDeg, endDeg, 1.0, palette::kRed);

    struct Mark
    {
        double db;
        const char* label;
    };
    // The labelled ticks are given in dB of gain reduction and are printed without a sign.
    const Mark underMarks[] = { { -20, "20" }, { -10, "10" }, { -7, "7" }, { -5, "5" },
                                { -3, "3" },   { -2, "2" },   { -1, "1" }, { 0, "0" } };
    for (const auto& m : underMarks)
    {
        const double deg = vu::angleForFrame (vu::frameForGainReduction (m.db));
        tick (cr, arcR - 0.5, arcR + vu::kMajorTickLength, deg, 1.3, print);
        const Point p = polar (vu::kPivot, vu::kLabelRadius, deg);
        drawText (cr, kVuMajor, m.label, p.x, p.y);
    }
    // These are unlabelled minor ticks between the labelled ones, and they are shorter.
    for (double db : { -15.0, -6.0, -4.0, -2.5, -1.5, -0.5 })
        tick (cr, arcR - 0.5, arcR + vu::kMinorTickLength, vu::angleForFrame (vu::frameForGainReduction (db)), 1.0,
              print);

    const Mark overMarks[] = { { 1, "1" }, { 2, "2" }, { 3, "3" } };
    for (const auto& m : overMarks)
    {
        const double deg = vu::angleForFrame (vu::frameForOverDb (m.db));
        tick (cr, arcR - 0.5, arcR + vu::kMajorTickLength, deg, 1.3, palette::kRed);
        const Point p = polar (vu::kPivot, vu::kLabelRadius, deg);
        drawText (cr, kVuOver, m.label, p.x, p.y);
    }
    for (double db : { 0.5, 1.5, 2.5 })
        tick (cr, arcR - 0.5, arcR + vu::kMinorTickLength, vu::angleForFrame (vu::frameForOverDb (db)), 1.0,
              palette::kRed);

    // Inner scale: the gain the compressor leaves, in percent.
    const Colour inner = kVuInner.colour;
    const double innerR = vu::kInnerArcRadius;
    arcBand (cr, innerR, vu::kStartDeg, zeroDeg, 0.8, inner);
    // This produces 11 ticks, from 0 to 100 in steps of 10. Only multiples of 20 (six of them) are
    // major and labelled.
    for (int percent = 0; percent <= 100; percent += 10)
    {
        const double deg = vu::angleForFrame (vu::frameForPercent (percent));
        const bool major = percent % 20 == 0;
        // Major ticks reach 3.5 inward and minor ones 2.2. Both stick 0.4 outward past the inner
        // arc.
        tick (cr, innerR - (major ? 3.5 : 2.2), innerR + 0.4, deg, major ? 1.0 : 0.8, inner);
        if (major)
        {
            const Point p = polar (vu::kPivot, vu::kInnerLabelRadius, deg);
            drawText (cr, kVuInner, std::to_string (percent), p.x, p.y);
        }
    }

    // Polarity signs in the lower corners, as on a classic meter face.
    const TextStyle sign { Font::SansBold, 9.0, print, 0.0 };
    // The left sign is in print colour. The right sign is red, matching the over zone.
    drawText (cr, sign, "\xe2\x80\x93", kFaceX + 9.0, vu::kCoverTop - 11.0);
    drawText (cr, { Font::SansBold, 9.0, palette::kRed, 0.0 }, "+", kFaceX + kFaceW - 9.0, vu::kCoverTop - 11.0);

    drawText (cr, kVuCaption, "GR", vu::kPivot.x, vu::kCoverTop - 14.0);
}

// The clip set at the face bounds the face, the scale, the cover plate and the inner shadow until
// the restore. The rim highlight is stroked after the restore, so it can sit on the window's edge.
void vuMeter (cairo_t* cr)
{
    // Bezel: a black frame whose rounded edge catches the light.
    softShadow (
        cr, [] (cairo_t* c) { roundedRect (c, kBezelX, kBezelY, kBezelW, kBezelH, kBezelRadius); cairo_fill (c); },
        1.5, 2.2, 1.6, withAlpha (palette::kShadow, 0.75));
    roundedRect (cr, kBezelX, kBezelY, kBezelW, kBezelH, kBezelRadius);
    // A diagonal gradient, light at the top left and dark at the bottom right, so the rounded
    // bezel catches the light.
    cairo_pattern_t* bezel = cairo_pattern_create_linear (kBezelX, kBezelY, kBezelX + kBezelW * 0.3,
                                                          kBezelY + kBezelH);
    addStop (bezel, 0.0, { 0.33, 0.335, 0.345 });
    addStop (bezel, 0.5, { 0.13, 0.135, 0.14 });
    addStop (bezel, 1.0, { 0.06, 0.06, 0.065 });
    cairo_set_source (cr, bezel);
    cairo_fill (cr);
    cairo_pattern_destroy (bezel);

    // Window: the face, lit from behind a little warmer at its centre.
    const double faceH = kCoverBottom - kFaceY;
    roundedRect (cr, kFaceX, kFaceY, kFaceW, faceH, kBezelRadius - 2.5);
    cairo_save (cr);
    cairo_clip (cr);
    // The radial gradient is centred on the pivot's x, 20 above the cover plate, and fades from
    // radius 10 to 140, so the face is brightest just above the plate.
    cairo_pattern_t* face = cairo_pattern_create_radial (vu::kPivot.x, vu::kCoverTop - 20.0, 10.0, vu::kPivot.x,
                                                         vu::kCoverTop - 20.0, 140.0);
    addStop (face, 0.0, brighter (palette::kVuFace, 0.07));
    addStop (face, 1.0, darker (palette::kVuFace, 0.35));
    cairo_set_source (cr, face);
    cairo_paint (cr);
    cairo_pattern_destroy (face);

    vuScale (cr);

    // Cover plate over the pivot; the needle comes out from under its edge.
    // The face darkens a little where it meets the plate.
    const double coverH = kCoverBottom - vu::kCoverTop;
    // The shadow shape extends 5 pixels past the face on the sides and below. Once clipped, only
    // the plate's top edge shows, and it darkens the face just above the plate.
    softShadow (
        cr, [&] (cairo_t* c) { cairo_rectangle (c, kFaceX - 5, vu::kCoverTop, kFaceW + 10, coverH + 5); cairo_fill (c); },
        0.0, 0.0, 1.4, withAlpha (palette::kShadow, 0.9));
    cairo_rectangle (cr, kFaceX, vu::kCoverTop, kFaceW, coverH);
    cairo_pattern_t* cover = cairo_pattern_create_linear (0, vu::kCoverTop, 0, kCoverBottom);
    addStop (cover, 0.0, { 0.25, 0.255, 0.265 });
    addStop (cover, 0.15, { 0.17, 0.175, 0.18 });
    addStop (cover, 1.0, { 0.09, 0.09, 0.095 });
    cairo_set_source (cr, cover);
    cairo_fill (cr);
    // A 1-pixel highlight along the plate's top edge, on a half-pixel row so that it stays crisp.
    cairo_move_to (cr, kFaceX, vu::kCoverTop + 0.5);
    cairo_line_to (cr, kFaceX + kFaceW, vu::kCoverTop + 0.5);
    cairo_set_line_width (cr, 1.0);
    setColour (cr, withAlpha ({ 1, 1, 1 }, 0.22));
    cairo_stroke (cr);

    // The window's own inner shadow, cast by the bezel.
    softShadow (
        cr,
        [&] (cairo_t* c) {
            // The even-odd fill of a large rectangle around the window leaves a frame with the
            // window as its hole. Its offset, blurred shadow falls inward across the window's top
            // and left.
            cairo_rectangle (c, kFaceX - 12, kFaceY - 12, kFaceW + 24, faceH + 24);
            roundedRect (c, kFaceX, kFaceY, kFaceW, faceH, kBezelRadius - 2.5);
            cairo_set_fill_rule (c, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill (c);
        },
        1.2, 1.8, 1.6, withAlpha (palette::kShadow, 0.9));
    // This ends the window clip, so nothing drawn later is clipped to the face.
    cairo_restore (cr);

    // Glass edge highlight along the bottom right of the window.
    roundedRect (cr, kFaceX - 0.5, kFaceY - 0.5, kFaceW + 1.0, faceH + 1.0, kBezelRadius - 2.0);
    // Dark at the top left, fading through almost clear to light at the bottom right, so only the
    // lower right edge glints.
    cairo_pattern_t* rim = cairo_pattern_create_linear (kFaceX, kFaceY, kFaceX + kFaceW * 0.3, kFaceY + faceH);
    addStop (rim, 0.0, withAlpha ({ 0, 0, 0 }, 0.6));
    addStop (rim, 0.6, withAlpha ({ 1, 1, 1 }, 0.05));
    addStop (rim, 1.0, withAlpha ({ 1, 1, 1 }, 0.25));
    cairo_set_source (cr, rim);
    cairo_set_line_width (cr, 1.0);
    cairo_stroke (cr);
}

// ---------------------------------------------------------------- logo

void logo (cairo_t* cr)
{
    constexpr double kCentreX = kWidth / 2.0;
    const TextStyle maker { Font::SansBold, 6.5, palette::kPrintDim, 3.0 };
    const TextStyle product { Font::SerifBold, 21.0, palette::kPrint, 1.0 };
    const TextStyle descriptor { Font::SansBold, 6.0, palette::kPrintDim, 2.0 };

    constexpr double kMakerY = 200.0, kProductY = 219.0, kDescriptorY = 238.0;
    drawText (cr, maker, "SABLECREST", kCentreX, kMakerY);
    // Half the maker text's width lets the rules on either side stop just clear of it.
    const double makerHalf = textWidth (maker, "SABLECREST") / 2.0;
    for (double side : { -1.0, 1.0 })
    {
        // On each side the rule runs from 6 to 30 pixels beyond the text's end. For example, with
        // text 60 wide, the left rule spans from the centre minus 36 to the centre minus 60.
        const double inner = kCentreX + side * (makerHalf + 6.0), outer = kCentreX + side * (makerHalf + 30.0);
        // The x values are rounded and y is offset by half a pixel so that the 1-pixel rule lands
        // on whole pixels.
        cairo_move_to (cr, std::round (inner), kMakerY + 0.5);
        cairo_line_to (cr, std::round (outer), kMakerY + 0.5);
        cairo_set_line_width (cr, 1.0);
        setColour (cr, withAlpha (palette::kPrintDim, 0.75));
        cairo_stroke (cr);
    }

    drawText (cr, product, "Brevane", kCentreX, kProductY);
    drawText (cr, descriptor, "STEREO OPTO COMPRESSOR", kCentreX, kDescriptorY);
}

// ---------------------------------------------------------------- knob scales

struct RangeLabels
{
    const char* min;
    const char* mid; // nullptr: none
    const char* max;
};

// Tick marks around a knob, one per `steps`, longer at the ends and centre.
void tickRing (cairo_t* cr, Point c, double inner, double outer, double majorExtra, int steps, double width)
{
    // This draws steps + 1 ticks, for i from 0 to steps inclusive. `steps` must be positive, or
    // the proportion divides by zero.
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT);
    for (int i = 0; i <= steps; ++i)
    {
        // The centre tick is major only when steps is even. For example, steps 20 gives majors at
        // 0, 10 and 20, while an odd count gives only the two ends.
        const bool major = i == 0 || i == steps || 2 * i == steps;
        const double deg = knob::angleForProportion (static_cast<double> (i) / steps);
        // Major ticks are longer by majorExtra at both ends, and 1.35 times wider.
        const Point a = polar (c, inner - (major ? majorExtra : 0.0), deg);
        const Point b = polar (c, outer + (major ? majorExtra : 0.0), deg);
        cairo_set_line_width (cr, major ? width * 1.35 : width);
        cairo_move_to (cr, a.x, a.y);
        cairo_line_to (cr, b.x, b.y);
        setColour (cr, major ? palette::kPrint : palette::kPrintDim);
        cairo_stroke (cr);
    }
}

// rangeLabels compares this by content, and prints it in a larger style.
constexpr const char* kInfinity = "\xe2\x88\x9e";

// Range labels: min at the lower left, max at the lower right, mid above.
void rangeLabels (cairo_t* cr, Point c, double radius, const RangeLabels& labels)
{
    // The infinity sign is only as tall as a lower-case letter: print it larger.
    const TextStyle infinity { Font::SansBold, 11.0, kRangeLabel.colour, 0.0 };
    auto put = [&] (const char* text, double angleDeg) {
        const Point p = polar (c, radius, angleDeg);
        // The comparison is by content, not by pointer, so any string with the same bytes as
        // kInfinity is also enlarged.
        const bool isInfinity = std::string (text) == kInfinity;
        // The larger infinity style is also raised by 1 pixel.
        drawText (cr, isInfinity ? infinity : kRangeLabel, text, p.x, p.y - (isInfinity ? 1.0 : 0.0));
    };
    // Min and max sit at the two ends of the knob's sweep. Mid, when given, sits at angle 0.
    put (labels.min, -knob::kSweepDeg);
    put (labels.max, knob::kSweepDeg);
    if (labels.mid != nullptr)
        put (labels.mid, 0.0);
}

void largeKnobScale (cairo_t* cr)
{
    const Point c = centreOf (kKnobCompress, knob::kLargeCentre);
    // Twenty steps give 21 ticks, with majors at the ends and at 50%.
    tickRing (cr, c, knob::kLarge.skirtRadius + 4.5, knob::kLarge.skirtRadius + 8.0, 1.2, 20, 1.0);
    rangeLabels (cr, c, knob::kLarge.skirtRadius + 17.0, { "0%", "50%", "100%" });
    drawText (cr, kCaption, "COMPRESS", c.x, kKnobCompress.bottom() + 3.0);
}

void mediumKnobScale (cairo_t* cr)
{
    const Point c = centreOf (kKnobLoCut, knob::kMediumCentre);
    // Ten steps give 11 ticks, with majors at the ends and the centre. There is no mid label.
    tickRing (cr, c, knob::kMedium.skirtRadius + 3.0, knob::kMedium.skirtRadius + 5.5, 1.0, 10, 1.0);
    rangeLabels (cr, c, knob::kMedium.skirtRadius + 12.0, { "OFF", nullptr, "100" });
    drawText (cr, kCaption, "LO CUT", c.x, kKnobLoCut.bottom() + 10.0);
}

enum class CaptionSide
{
    Above,
    Below,
};

// A small knob's printed parts: the hex body, a few ticks and its labels.
void smallKnob (cairo_t* cr, const Rect& bounds, const char* caption, CaptionSide side, const RangeLabels& labels)
{
    const Point c = centreOf (bounds, knob::kSmallCentre);
    const double r = knob::kSmallHexRadius;
    // Four steps give 5 ticks. With majorExtra 0, the majors are only thicker and brighter, not
    // longer.
    tickRing (cr, c, r + 2.0, r + 4.0, 0.0, 4, 1.0);
    hexNut (cr, c, r, { 0.30, 0.305, 0.315 });
    rangeLabels (cr, c, r + 10.0, labels);

    // The "Above" caption is 9 pixels above the hex. sidechainSection repeats this formula to
    // place its filter symbol, so the two must change together.
    const double captionY = side == CaptionSide::Above ? c.y - r - 9.0 : c.y + r + 17.0;
    drawText (cr, kCaption, caption, c.x, captionY);
}

// ---------------------------------------------------------------- switches

// The nut and threaded bushing that the lever comes out of.
void switchBody (cairo_t* cr, Point nut)
{
    // The order is: nut, then bushing with a diagonal highlight, then a thin ring 0.9 inside the
    // bushing's edge, then the dark bore on top.
    hexNut (cr, nut, sw::kNutRadius, { 0.68, 0.69, 0.70 });
    constexpr double kBushing = 5.4, kBore = 2.8;
    circle (cr, nut, kBushing);
    cairo_pattern_t* g = cairo_pattern_create_linear (nut.x - kBushing, nut.y - kBushing, nut.x + kBushing,
                                                      nut.y + kBushing);
    addStop (g, 0.0, { 0.95, 0.95, 0.95 });
    addStop (g, 1.0, { 0.30, 0.31, 0.32 });
    cairo_set_source (cr, g);
    cairo_fill (cr);
    cairo_pattern_destroy (g);
    circle (cr, nut, kBushing - 0.9);
    cairo_set_line_width (cr, 0.5);
    setColour (cr, withAlpha ({ 0, 0, 0 }, 0.35));
    cairo_stroke (cr);
    circle (cr, nut, kBore);
    setColour (cr, { 0.05, 0.05, 0.055 });
    cairo_fill (cr);
}

void compLimitSwitch (cairo_t* cr)
{
    const Rect& b = kSwitchCompLimit;
    switchBody (cr, sw::onPanel (b, sw::kCompLimitNut));
    // Each caption sits just outside its lamp's bezel.
    constexpr double kGap = 4.0;
    const Point left = sw::onPanel (b, sw::kCompLimitLampLeft), right = sw::onPanel (b, sw::kCompLimitLampRight);
    // COMP is right-aligned to the left of the left lamp, and LIMIT is left-aligned to the right
    // of the right lamp.
    drawText (cr, kCaption, "COMP", left.x - sw::kLampBezelRadius - kGap, left.y, Align::Right);
    drawText (cr, kCaption, "LIMIT", right.x + sw::kLampBezelRadius + kGap, right.y, Align::Left);
}

void autoSwitch (cairo_t* cr)
{
    const Rect& b = kSwitchAuto;
    switchBody (cr, sw::onPanel (b, sw::kAutoNut));
    // The caption is right-aligned 3 pixels left of the switch bounds, level with its lamp.
    drawText (cr, kCaption, "AUTO", b.x - 3.0, sw::onPanel (b, sw::kAutoLamp).y, Align::Right);
}

// ---------------------------------------------------------------- level meters

constexpr Colour kUnlitLed { 0.125, 0.045, 0.042 };

void meterSlot (cairo_t* cr, const Rect& bounds, const char* caption)
{
    const Rect& clipL = kMeterClipLeft;
    const Rect& barL = kMeterBarLeft;
    const Rect& barR = kMeterBarRight;
    // The recess spans from the left clip block to the right bar with a 3-pixel margin all round.
    // Its width is barR.right() - clipL.x + 6, so it relies on the left clip being top-left and
    // the left bar reaching lowest.
    const double left = bounds.x + clipL.x - 3.0, top = bounds.y + clipL.y - 3.0;
    const double width = barR.right() - clipL.x + 6.0, height = barL.bottom() - clipL.y + 6.0;
    recessedRect (cr, left, top, width, height, 2.0, { 0.035, 0.035, 0.04 }, 1.4);

    // Unlit LEDs, segmented like the lit bar that is drawn over them.
    for (const Rect* bar : { &barL, &barR })
    {
        // One 1-pixel rectangle is drawn per bar row, counted from the bottom, so row 0 is the
        // bar's lowest row.
        for (int row = 0; row < bar->h; ++row)
        {
            // Gap rows are darker so that the unlit bar shows the same segmentation as the lit
            // frames.
            const bool gap = meter::isSegmentGap (row);
            cairo_rectangle (cr, bounds.x + bar->x, bounds.y + bar->bottom() - 1 - row, bar->w, 1);
            setColour (cr, gap ? darker (kUnlitLed, 0.45) : kUnlitLed);
            cairo_fill (cr);
        }
    }
    // The clip indicators in their unlit, dark red state.
    for (const Rect* clip : { &kMeterClipLeft, &kMeterClipRight })
    {
        cairo_rectangle (cr, bounds.x + clip->x, bounds.y + clip->y, clip->w, clip->h);
        setColour (cr, { 0.26, 0.06, 0.05 });
        cairo_fill (cr);
    }

    // The caption is centred under the recess, 8 pixels below it.
    drawText (cr, kCaption, caption, left + width / 2.0, top + height + 8.0);
}

// ---------------------------------------------------------------- side chain

// A little low-pass response: flat, then rolling off to the right.
void lowPassSymbol (cairo_t* cr, double x, double centreY)
{
    // The symbol is 10 pixels wide: a flat 5-pixel run 2 above the centre, then a curve dropping
    // to 3 below it.
    cairo_move_to (cr, x, centreY - 2.0);
    cairo_line_to (cr, x + 5.0, centreY - 2.0);
    cairo_curve_to (cr, x + 7.0, centreY - 2.0, x + 8.0, centreY - 1.0, x + 10.0, centreY + 3.0);
    cairo_set_line_width (cr, 1.1);
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
    setColour (cr, palette::kPrint);
    cairo_stroke (cr);
}

void sidechainSection (cairo_t* cr)
{
    const Rect& toggle = kSwitchSidechain;
    constexpr double kHeaderY = 547.0;
    // The header is centred on the sidechain toggle, not on the panel.
    const double headerX = toggle.x + toggle.w / 2.0;
    const double headerHalf = textWidth (kCaption, "SIDECHAIN") / 2.0;
    // Engraved rules run from 6 pixels in from each panel edge to 5 pixels short of the header
    // text on either side.
    engravedLine (cr, 6.0, headerX - headerHalf - 5.0, kHeaderY - 1.0);
    engravedLine (cr, headerX + headerHalf + 5.0, kWidth - 6.0, kHeaderY - 1.0);
    drawText (cr, kCaption, "SIDECHAIN", headerX, kHeaderY);

    const Point nut = sw::onPanel (toggle, sw::kSidechainNut);
    switchBody (cr, nut);
    // The state labels sit 1 pixel outside the toggle bounds on either side, level with the nut.
    drawText (cr, kRangeLabel, "OFF", toggle.x - 1.0, nut.y, Align::Right);
    drawText (cr, kRangeLabel, "ON", toggle.right() + 1.0, nut.y, Align::Left);

    smallKnob (cr, kKnobSidechainGain, "GAIN", CaptionSide::Above, { "0", nullptr, "+4" });
    smallKnob (cr, kKnobSidechainFreq, "FREQ", CaptionSide::Above, { "20", nullptr, "200" });
    smallKnob (cr, kKnobSidechainQ, "Q", CaptionSide::Above, { "0", nullptr, "1" });

    // The filter symbol sits after the FREQ caption.
    const Point freq = centreOf (kKnobSidechainFreq, knob::kSmallCentre);
    // This repeats smallKnob's caption y for the "Above" case, so the symbol lines up with the
    // FREQ caption.
    const double freqCaptionY = freq.y - knob::kSmallHexRadius - 9.0;
    // The symbol starts 4 pixels past the caption's right end, and x is rounded to a whole pixel.
    lowPassSymbol (cr, std::round (freq.x + textWidth (kCaption, "FREQ") / 2.0 + 4.0), freqCaptionY);
}

void screws (cairo_t* cr)
{
    constexpr double kRadius = 3.6;
    // Four screws sit 12 pixels in from the side edges. The last argument differs for each screw.
    screw (cr, { 12.0, 46.0 }, kRadius, 35.0);
    screw (cr, { kWidth - 12.0, 46.0 }, kRadius, 120.0);
    screw (cr, { 12.0, kHeight - 11.0 }, kRadius, 75.0);
    screw (cr, { kWidth - 12.0, kHeight - 11.0 }, kRadius, 10.0);
}
} // namespace

// This draws everything in design units on a surface `scale` times larger. Each step paints over
// the ones before it.
Bitmap renderBackground (int scale)
{
    // RGB24 has no alpha channel, so the background is opaque.
    cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_RGB24, kWidth * scale, kHeight * scale);
    cairo_t* cr = cairo_create (surface);
    cairo_scale (cr, scale, scale);

    // panelPaint must come first. Its grain edits the raw pixels and would also grain anything
    // drawn before it.
    panelPaint (cr, surface, scale);
    screws (cr);
    presetBar (cr);
    oversamplingRow (cr);
    vuMeter (cr);
    logo (cr);
    compLimitSwitch (cr);
    largeKnobScale (cr);
    mediumKnobScale (cr);
    smallKnob (cr, kKnobWetDry, "WET/ DRY", CaptionSide::Below, { "0", "50", "100" });
    smallKnob (cr, kKnobInput, "IN", CaptionSide::Above, { kInfinity, nullptr, "+24" });
    smallKnob (cr, kKnobMakeUp, "MAKE-UP GAIN", CaptionSide::Above, { kInfinity, nullptr, "24" });
    autoSwitch (cr);
    meterSlot (cr, kInputMeter, "IN");
    meterSlot (cr, kOutputMeter, "OUT");
    sidechainSection (cr);

    // The context is destroyed before the surface is passed to takeSurface.
    cairo_destroy (cr);
    return takeSurface (surface);
}

} // namespace artwork
