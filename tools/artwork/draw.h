// Drawing helpers shared by every image: colours, fonts and captions, common
// shapes, soft shadows and the film-strip frame loop.
#pragma once

#include "bitmap.h"
#include "geometry.h"

#include <cairo.h>

#include <functional>
#include <string>

namespace artwork
{

struct Colour
{
    double r, g, b, a = 1.0;
};

Colour mix (Colour from, Colour to, double t);
Colour withAlpha (Colour c, double alpha);
Colour brighter (Colour c, double amount); // towards white
Colour darker (Colour c, double amount);   // towards black

void setColour (cairo_t* cr, Colour c);
void addStop (cairo_pattern_t* p, double offset, Colour c);

// The palette: one place for the panel's paint, print and accent colours.
namespace palette
{
constexpr Colour kPanel { 0.215, 0.224, 0.232 };
constexpr Colour kPrint { 0.925, 0.905, 0.850 };       // cream caption paint
constexpr Colour kPrintDim { 0.700, 0.690, 0.655 };
constexpr Colour kRecess { 0.070, 0.074, 0.080 };
constexpr Colour kRed { 0.880, 0.140, 0.110 };
constexpr Colour kRedDull { 0.360, 0.090, 0.080 };
constexpr Colour kVuFace { 0.085, 0.082, 0.078 };
constexpr Colour kVuPrint { 0.950, 0.935, 0.890 };
constexpr Colour kSteelLight { 0.900, 0.905, 0.910 };
constexpr Colour kSteelDark { 0.330, 0.340, 0.355 };
constexpr Colour kShadow { 0.0, 0.0, 0.0, 1.0 };
} // namespace palette

// The light comes from the top left; shadows fall down and to the right.
namespace light
{
constexpr double kDirX = -0.6;   // unit vector pointing towards the light
constexpr double kDirY = -0.8;

// Brightness factor 0..1 for a surface facing `angleDeg` (clockwise from up).
double facing (double angleDeg);
} // namespace light

enum class Font
{
    Sans,
    SansBold,
    SerifBold,
};

// Fonts come from named DejaVu files, not from fontconfig, so that the artwork
// looks the same on every machine that has the package installed.
bool loadFonts (std::string& error);
void releaseFonts();

enum class Align
{
    Left,
    Centre,
    Right,
};

struct TextStyle
{
    Font font = Font::SansBold;
    double size = 7.0;
    Colour colour = palette::kPrint;
    double tracking = 0.0; // extra pixels between letters; keep it whole so hinted spacing stays even
};

// Width of a caption as drawn with `style`.
double textWidth (const TextStyle& style, const std::string& text);

// Draws `text` with its capital height centred on `centreY`. The start and the
// baseline are rounded to whole pixels so that hinted glyphs stay sharp.
// Glyphs are placed by their design-resolution metrics at every scale, so
// captions drawn at a higher resolution sit exactly where they do at 1x.
void drawText (cairo_t* cr, const TextStyle& style, const std::string& text, double x, double centreY,
               Align align = Align::Centre);

void roundedRect (cairo_t* cr, double x, double y, double w, double h, double radius);
void circle (cairo_t* cr, Point centre, double radius);
void hexagon (cairo_t* cr, Point centre, double radius, double rotationDeg = 0.0);

// A soft shadow of whatever `shape` fills, painted through a Gaussian blur.
// `shape` draws in the current user space; the shadow is offset by (dx, dy)
// and blurred by `sigma`, both in user space, so it scales with the drawing.
void softShadow (cairo_t* cr, const std::function<void (cairo_t*)>& shape, double dx, double dy, double sigma,
                 Colour colour);

// An inner shadow inside a rounded rectangle, as if the area were recessed.
void recessedRect (cairo_t* cr, double x, double y, double w, double h, double radius, Colour fill,
                   double depth);

// A machined hexagonal nut seen from above, its six chamfers lit from the top left.
void hexNut (cairo_t* cr, Point centre, double radius, Colour metal);

// A small countersunk screw head with a slot at `slotDeg`.
void screw (cairo_t* cr, Point centre, double radius, double slotDeg);

// A jewel lamp in a chrome bezel, dark or lit.
void lamp (cairo_t* cr, Point centre, bool lit);

// Creates a vertical strip surface and calls `drawFrame` once per frame, each
// time with the origin at the frame's top-left corner and clipped to it. Sizes
// are in design pixels; the surface has `scale` device pixels per design pixel
// and `drawFrame` draws in design units.
Bitmap makeStrip (int frameWidth, int frameHeight, int frames, int scale,
                            const std::function<void (cairo_t*, int)>& drawFrame);

// Two frames side by side: frame 0 (off / up) on the left, frame 1 on the right.
Bitmap makePair (int frameWidth, int frameHeight, int scale,
                           const std::function<void (cairo_t*, int)>& drawFrame);

} // namespace artwork
