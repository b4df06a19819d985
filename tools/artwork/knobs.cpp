// Knob strips. Only the pointer and the red value arc turn from frame to
// frame; the shading stays put because the light does not move with the knob.
#include "draw.h"
#include "images.h"

#include <cmath>

namespace artwork
{

namespace
{
constexpr Colour kPointer { 0.965, 0.955, 0.925 };
constexpr Colour kGroove { 0.035, 0.035, 0.040 };
constexpr Colour kArc { 0.905, 0.150, 0.105 };

// A conical sheen, as on a cap turned on a lathe: brightest where the
// machining rings face the light (top left), with a weaker echo opposite.
void machinedFace (cairo_t* cr, Point c, double radius, Colour base, double sheen)
{
    auto brightnessAt = [&] (double angleDeg) {
        const double towardsLight = std::cos (degToRad (angleDeg + 45.0)); // 1 at the top left
        const double lobe = std::pow (std::abs (towardsLight), 6.0);
        return towardsLight > 0 ? lobe : 0.45 * lobe;
    };

    constexpr int kSectors = 90;
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    for (int i = 0; i < kSectors; ++i)
    {
        const double a0 = 360.0 * i / kSectors, a1 = 360.0 * (i + 1) / kSectors;
        const Point p0 = polar (c, radius + 1.0, a0), p1 = polar (c, radius + 1.0, a1);
        const Colour c0 = brighter (base, sheen * brightnessAt (a0));
        const Colour c1 = brighter (base, sheen * brightnessAt (a1));
        cairo_mesh_pattern_begin_patch (mesh);
        cairo_mesh_pattern_move_to (mesh, c.x, c.y);
        cairo_mesh_pattern_line_to (mesh, p0.x, p0.y);
        cairo_mesh_pattern_line_to (mesh, p1.x, p1.y);
        cairo_mesh_pattern_line_to (mesh, c.x, c.y);
        cairo_mesh_pattern_set_corner_color_rgb (mesh, 0, c0.r, c0.g, c0.b);
        cairo_mesh_pattern_set_corner_color_rgb (mesh, 1, c0.r, c0.g, c0.b);
        cairo_mesh_pattern_set_corner_color_rgb (mesh, 2, c1.r, c1.g, c1.b);
        cairo_mesh_pattern_set_corner_color_rgb (mesh, 3, c1.r, c1.g, c1.b);
        cairo_mesh_pattern_end_patch (mesh);
    }
    circle (cr, c, radius);
    cairo_set_source (cr, mesh);
    cairo_fill (cr);
    cairo_pattern_destroy (mesh);

    // Fine turning rings.
    cairo_set_line_width (cr, 0.35);
    for (double r = 1.5; r < radius - 0.5; r += 1.25)
    {
        circle (cr, c, r);
        setColour (cr, withAlpha ({ 0, 0, 0 }, 0.10));
        cairo_stroke (cr);
    }
}

// A bevelled edge: a ring lit from the top left and shaded towards the bottom right.
void bevelRing (cairo_t* cr, Point c, double outer, double inner, Colour lit, Colour shaded)
{
    cairo_pattern_t* g = cairo_pattern_create_linear (c.x - outer * 0.6, c.y - outer * 0.8, c.x + outer * 0.6,
                                                      c.y + outer * 0.8);
    addStop (g, 0.0, lit);
    addStop (g, 1.0, shaded);
    circle (cr, c, outer);
    circle (cr, c, inner);
    cairo_set_fill_rule (cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source (cr, g);
    cairo_fill (cr);
    cairo_set_fill_rule (cr, CAIRO_FILL_RULE_WINDING);
    cairo_pattern_destroy (g);
}

void pointerLine (cairo_t* cr, Point c, double angleDeg, double inner, double outer, double width, Colour colour)
{
    const Point a = polar (c, inner, angleDeg), b = polar (c, outer, angleDeg);
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width (cr, width);

    // Inlaid paint: a hairline of shadow under its lower right edge.
    cairo_move_to (cr, a.x + 0.35, a.y + 0.5);
    cairo_line_to (cr, b.x + 0.35, b.y + 0.5);
    setColour (cr, withAlpha ({ 0, 0, 0 }, 0.6));
    cairo_stroke (cr);

    cairo_move_to (cr, a.x, a.y);
    cairo_line_to (cr, b.x, b.y);
    setColour (cr, colour);
    cairo_stroke (cr);
}

struct KnobStyle
{
    Point centre;
    knob::Proportions size;
    double shadowDx, shadowDy, shadowSigma;
};

// Large and medium knobs: black skirt with a value groove, machined black cap, white pointer.
void drawArcKnob (cairo_t* cr, const KnobStyle& style, int frame)
{
    const Point c = style.centre;
    const auto& s = style.size;
    const double angle = knob::angleForFrame (frame);

    softShadow (
        cr, [&] (cairo_t* x) { circle (x, c, s.skirtRadius); cairo_fill (x); }, style.shadowDx, style.shadowDy,
        style.shadowSigma, withAlpha (palette::kShadow, 0.78));

    // Skirt: a shallow cone, so its surface brightens towards the light.
    bevelRing (cr, c, s.skirtRadius, s.capRadius - 0.5, { 0.34, 0.345, 0.355 }, { 0.045, 0.045, 0.05 });
    circle (cr, c, s.skirtRadius - 0.4);
    cairo_set_line_width (cr, 0.8);
    setColour (cr, withAlpha ({ 0, 0, 0 }, 0.55));
    cairo_stroke (cr);

    // The groove that carries the value arc.
    cairo_set_line_width (cr, s.grooveWidth);
    circle (cr, c, s.grooveRadius);
    setColour (cr, kGroove);
    cairo_stroke (cr);
    // Its far wall (bottom right) is lit, its near wall is in shade.
    cairo_set_line_width (cr, 0.6);
    cairo_new_sub_path (cr);
    cairo_arc (cr, c.x, c.y, s.grooveRadius + s.grooveWidth / 2.0, degToRad (-80.0), degToRad (170.0));
    setColour (cr, withAlpha ({ 1, 1, 1 }, 0.16));
    cairo_stroke (cr);

    if (frame > 0)
    {
        // cairo angles run clockwise from three o'clock; ours from twelve.
        const double from = degToRad (knob::angleForFrame (0) - 90.0);
        const double to = degToRad (angle - 90.0);
        cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_width (cr, s.grooveWidth - 0.8);
        cairo_new_sub_path (cr);
        cairo_arc (cr, c.x, c.y, s.grooveRadius, from, to);
        setColour (cr, kArc);
        cairo_stroke (cr);
        cairo_set_line_width (cr, (s.grooveWidth - 0.8) * 0.35);
        cairo_new_sub_path (cr);
        cairo_arc (cr, c.x, c.y, s.grooveRadius - 0.15 * s.grooveWidth, from, to);
        setColour (cr, withAlpha ({ 1.0, 0.55, 0.45 }, 0.45));
        cairo_stroke (cr);
    }

    // Cap: a bevelled rim around a machined top face.
    const double rim = s.capRadius * 0.085 + 0.6;
    softShadow (
        cr, [&] (cairo_t* x) { circle (x, c, s.capRadius); cairo_fill (x); }, 0.5, 0.8, 0.8,
        withAlpha (palette::kShadow, 0.8));
    bevelRing (cr, c, s.capRadius, s.capRadius - rim, { 0.62, 0.62, 0.63 }, { 0.03, 0.03, 0.035 });
    machinedFace (cr, c, s.capRadius - rim, { 0.085, 0.088, 0.095 }, 0.30);

    pointerLine (cr, c, angle, s.pointerInner, s.pointerOuter, s.pointerWidth, kPointer);
}

// Small knobs: only the cap; its hexagonal body is printed on the background.
void drawSmallKnob (cairo_t* cr, int frame)
{
    const Point c = knob::kSmallCentre;
    const double r = knob::kSmallCapRadius;

    softShadow (
        cr, [&] (cairo_t* x) { circle (x, c, r); cairo_fill (x); }, 0.8, 1.2, 0.9,
        withAlpha (palette::kShadow, 0.85));
    bevelRing (cr, c, r, r - 1.1, { 0.66, 0.66, 0.67 }, { 0.03, 0.03, 0.035 });
    machinedFace (cr, c, r - 1.1, { 0.09, 0.092, 0.10 }, 0.35);
    pointerLine (cr, c, knob::angleForFrame (frame), 1.6, r - 1.6, 1.35, kPointer);
}
} // namespace

Bitmap renderKnobLarge (int scale)
{
    const KnobStyle style { knob::kLargeCentre, knob::kLarge, 2.0, 3.6, 2.6 };
    return makeStrip (panel::kKnobCompress.w, panel::kKnobCompress.h, knob::kFrames, scale,
                      [&] (cairo_t* cr, int frame) { drawArcKnob (cr, style, frame); });
}

Bitmap renderKnobMedium (int scale)
{
    const KnobStyle style { knob::kMediumCentre, knob::kMedium, 1.1, 1.9, 1.3 };
    return makeStrip (panel::kKnobLoCut.w, panel::kKnobLoCut.h, knob::kFrames, scale,
                      [&] (cairo_t* cr, int frame) { drawArcKnob (cr, style, frame); });
}

Bitmap renderKnobSmall (int scale)
{
    return makeStrip (panel::kKnobInput.w, panel::kKnobInput.h, knob::kFrames, scale, drawSmallKnob);
}

} // namespace artwork
