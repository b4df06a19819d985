// Preset push buttons and the three toggle switches. Each image holds two
// frames side by side: off / at rest on the left, on / pressed on the right.
#include "draw.h"
#include "images.h"

#include <cmath>

namespace artwork
{

namespace
{
// ---------------------------------------------------------------- push buttons

// The face inside a 26 x 21 frame; the rows below it hold its shadow.
constexpr double kFaceX = 1.0, kFaceY = 1.0, kFaceW = 23.0, kFaceH = 17.0, kFaceRadius = 3.0;
constexpr Point kIconCentre { kFaceX + kFaceW / 2.0, kFaceY + kFaceH / 2.0 };
constexpr double kIconHalf = 4.5; // icons are 9 x 9, on whole pixels

constexpr Colour kIconRest { 0.60, 0.60, 0.61 };
constexpr Colour kIconWhite { 0.97, 0.97, 0.96 };
constexpr Colour kIconRed { 0.93, 0.17, 0.12 };

void buttonFace (cairo_t* cr, bool pressed)
{
    // A pressed button sits lower in its bezel, so it casts less shadow.
    const double lift = pressed ? 0.45 : 1.0;
    softShadow (
        cr, [&] (cairo_t* c) { roundedRect (c, kFaceX, kFaceY, kFaceW, kFaceH, kFaceRadius); cairo_fill (c); },
        0.6 * lift, 1.0 * lift, 0.7, withAlpha (palette::kShadow, 0.9));

    const Colour top = pressed ? Colour { 0.36, 0.365, 0.375 } : Colour { 0.205, 0.21, 0.22 };
    const Colour bottom = pressed ? Colour { 0.25, 0.255, 0.265 } : Colour { 0.105, 0.108, 0.115 };
    cairo_pattern_t* body = cairo_pattern_create_linear (0, kFaceY, 0, kFaceY + kFaceH);
    addStop (body, 0.0, top);
    addStop (body, 1.0, bottom);
    roundedRect (cr, kFaceX, kFaceY, kFaceW, kFaceH, kFaceRadius);
    cairo_set_source (cr, body);
    cairo_fill (cr);
    cairo_pattern_destroy (body);

    // Edge light on the top and left, a dark lip on the bottom and right.
    cairo_set_line_width (cr, 1.0);
    roundedRect (cr, kFaceX + 0.5, kFaceY + 0.5, kFaceW - 1.0, kFaceH - 1.0, kFaceRadius - 0.5);
    cairo_pattern_t* edge = cairo_pattern_create_linear (kFaceX, kFaceY, kFaceX + kFaceW * 0.45, kFaceY + kFaceH);
    addStop (edge, 0.0, withAlpha ({ 1, 1, 1 }, pressed ? 0.22 : 0.28));
    addStop (edge, 0.55, withAlpha ({ 1, 1, 1 }, 0.03));
    addStop (edge, 1.0, withAlpha ({ 0, 0, 0 }, 0.55));
    cairo_set_source (cr, edge);
    cairo_stroke (cr);
    cairo_pattern_destroy (edge);
}

void floppyIcon (cairo_t* cr, Colour ink, Colour face)
{
    const double l = kIconCentre.x - kIconHalf, t = kIconCentre.y - kIconHalf;
    const double r = l + 2 * kIconHalf, b = t + 2 * kIconHalf;
    constexpr double kCorner = 2.0;

    cairo_move_to (cr, l, t);
    cairo_line_to (cr, r - kCorner, t);
    cairo_line_to (cr, r, t + kCorner);
    cairo_line_to (cr, r, b);
    cairo_line_to (cr, l, b);
    cairo_close_path (cr);
    setColour (cr, ink);
    cairo_fill (cr);

    // Metal shutter at the top with its window, label area at the bottom.
    cairo_rectangle (cr, l + 2, t, 4, 3);
    setColour (cr, face);
    cairo_fill (cr);
    cairo_rectangle (cr, l + 4, t + 0.5, 1.5, 2);
    setColour (cr, ink);
    cairo_fill (cr);
    cairo_rectangle (cr, l + 1.5, t + 5, 6, 3);
    setColour (cr, face);
    cairo_fill (cr);
}

void crossIcon (cairo_t* cr, Colour ink)
{
    constexpr double kHalf = 3.5;
    const Point c = kIconCentre;
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width (cr, 1.7);
    cairo_move_to (cr, c.x - kHalf, c.y - kHalf);
    cairo_line_to (cr, c.x + kHalf, c.y + kHalf);
    cairo_move_to (cr, c.x + kHalf, c.y - kHalf);
    cairo_line_to (cr, c.x - kHalf, c.y + kHalf);
    setColour (cr, ink);
    cairo_stroke (cr);
}

void chevronIcon (cairo_t* cr, Colour ink, bool pointsLeft)
{
    constexpr double kDepth = 2.3, kHalfHeight = 4.0;
    const double dir = pointsLeft ? -1.0 : 1.0;
    const Point c = kIconCentre;
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width (cr, 1.8);
    cairo_move_to (cr, c.x - dir * kDepth, c.y - kHalfHeight);
    cairo_line_to (cr, c.x + dir * kDepth, c.y);
    cairo_line_to (cr, c.x - dir * kDepth, c.y + kHalfHeight);
    setColour (cr, ink);
    cairo_stroke (cr);
}

enum class Icon
{
    Save,
    Delete,
    Previous,
    Next,
};

Bitmap renderButton (Icon icon, int scale)
{
    const int frameW = panel::kButtonFaceWidth, frameH = panel::kSaveButton.h;
    return makePair (frameW, frameH, scale, [icon] (cairo_t* cr, int frame) {
        const bool pressed = frame == 1;
        buttonFace (cr, pressed);
        const Colour face = pressed ? Colour { 0.30, 0.305, 0.315 } : Colour { 0.155, 0.16, 0.17 };
        switch (icon)
        {
            case Icon::Save: floppyIcon (cr, pressed ? kIconWhite : kIconRest, face); break;
            case Icon::Delete: crossIcon (cr, pressed ? kIconRed : kIconRest); break;
            case Icon::Previous: chevronIcon (cr, kIconRed, true); break;
            case Icon::Next: chevronIcon (cr, kIconRed, false); break;
        }
    });
}

// ---------------------------------------------------------------- toggle switches

// A chrome bat lever thrown left or right, seen from the front: it leans
// towards the viewer, so it shows as a short tapered bar ending in a ball.
void lever (cairo_t* cr, Point pivot, bool right)
{
    const double dir = right ? 1.0 : -1.0;
    const double len = sw::kLeverLength;
    const double baseHalf = 2.0, tipHalf = 2.6, ball = 3.5;
    const Point tip { pivot.x + dir * len, pivot.y - 0.5 };

    auto body = [&] (cairo_t* c) {
        cairo_move_to (c, pivot.x, pivot.y - baseHalf);
        cairo_line_to (c, tip.x, tip.y - tipHalf);
        cairo_line_to (c, tip.x, tip.y + tipHalf);
        cairo_line_to (c, pivot.x, pivot.y + baseHalf);
        cairo_close_path (c);
        circle (c, tip, ball);
        circle (c, pivot, baseHalf + 0.3);
    };

    // The tip stands further off the panel than the root, so its shadow
    // lands further away: two shadow layers approximate that.
    softShadow (
        cr, [&] (cairo_t* c) { body (c); cairo_fill (c); }, 1.2, 1.8, 1.0, withAlpha (palette::kShadow, 0.55));
    softShadow (
        cr, [&] (cairo_t* c) { circle (c, tip, ball); cairo_fill (c); }, 1.9, 2.8, 1.1,
        withAlpha (palette::kShadow, 0.45));

    // A dark edge keeps the chrome apart from the grey panel at 1x.
    body (cr);
    cairo_set_line_width (cr, 0.9);
    setColour (cr, withAlpha (palette::kShadow, 0.55));
    cairo_stroke (cr);

    // Shaft: a cylinder, bright along its upper side.
    cairo_move_to (cr, pivot.x, pivot.y - baseHalf);
    cairo_line_to (cr, tip.x, tip.y - tipHalf);
    cairo_line_to (cr, tip.x, tip.y + tipHalf);
    cairo_line_to (cr, pivot.x, pivot.y + baseHalf);
    cairo_close_path (cr);
    cairo_pattern_t* shaft = cairo_pattern_create_linear (0, pivot.y - tipHalf, 0, pivot.y + tipHalf);
    addStop (shaft, 0.0, { 0.55, 0.56, 0.58 });
    addStop (shaft, 0.28, { 0.97, 0.97, 0.97 });
    addStop (shaft, 0.62, { 0.48, 0.49, 0.51 });
    addStop (shaft, 1.0, { 0.20, 0.21, 0.22 });
    cairo_set_source (cr, shaft);
    cairo_fill (cr);
    cairo_pattern_destroy (shaft);

    // Ball end, lit from the top left.
    circle (cr, tip, ball);
    cairo_pattern_t* b = cairo_pattern_create_radial (tip.x - ball * 0.35, tip.y - ball * 0.45, 0.2, tip.x, tip.y,
                                                      ball);
    addStop (b, 0.0, { 1.0, 1.0, 1.0 });
    addStop (b, 0.45, { 0.72, 0.73, 0.75 });
    addStop (b, 1.0, { 0.22, 0.23, 0.25 });
    cairo_set_source (cr, b);
    cairo_fill (cr);
    cairo_pattern_destroy (b);
}

struct SwitchParts
{
    Rect bounds;
    Point nut;
    Point lampLeft;
    Point lampRight;
    bool hasRightLamp;
};

// frame 0: lever left, left lamp lit only on two-lamp switches;
// frame 1: lever right, the (single or right) lamp lit.
Bitmap renderSwitch (const SwitchParts& parts, int scale)
{
    return makePair (parts.bounds.w, parts.bounds.h, scale, [parts] (cairo_t* cr, int frame) {
        const bool on = frame == 1;
        if (parts.hasRightLamp)
        {
            lamp (cr, parts.lampLeft, ! on);
            lamp (cr, parts.lampRight, on);
        }
        else
        {
            lamp (cr, parts.lampLeft, on);
        }
        lever (cr, parts.nut, on);
    });
}
} // namespace

Bitmap renderButtonSave (int scale) { return renderButton (Icon::Save, scale); }
Bitmap renderButtonDelete (int scale) { return renderButton (Icon::Delete, scale); }
Bitmap renderButtonPrevious (int scale) { return renderButton (Icon::Previous, scale); }
Bitmap renderButtonNext (int scale) { return renderButton (Icon::Next, scale); }

Bitmap renderSwitchSidechain (int scale)
{
    return renderSwitch ({ panel::kSwitchSidechain, sw::kSidechainNut, sw::kSidechainLamp, {}, false }, scale);
}

Bitmap renderSwitchAuto (int scale)
{
    return renderSwitch ({ panel::kSwitchAuto, sw::kAutoNut, sw::kAutoLamp, {}, false }, scale);
}

Bitmap renderSwitchCompLimit (int scale)
{
    return renderSwitch (
        { panel::kSwitchCompLimit, sw::kCompLimitNut, sw::kCompLimitLampLeft, sw::kCompLimitLampRight, true }, scale);
}

} // namespace artwork
