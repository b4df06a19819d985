/*
 * Renders the editor panel at several scales from two image sets and, for a few small areas around
 * steep edges, reports the largest luminance step between neighbouring physical pixels.
 * runSharpness fixes one set of settings, places each feature in design pixels, then composes a
 * bitmap with cairo for each render and scans each feature's area scaled into physical pixels. The
 * first render's values are kept as the reference, so each later row also shows its ratio to the
 * 1x result. It returns 1 if either image set is incomplete, otherwise 0 after printing the table.
 */
#include "sharpness.h"

#include "preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace artwork
{

namespace
{
// A steep edge, as a small area of the panel in design pixels.
struct Feature
{
    const char* name;
    // Origin and size in design pixels; steepestStep multiplies them by the render's scale to
    // reach physical pixels.
    double x, y, w, h;
};

// Knob pointer at twelve o'clock, the lever thrown right, the needle mid-scale.
Settings measuringSettings()
{
    Settings s = kBusySettings;
    // Only compress differs from kBusySettings; features() places the needle from this same
    // settings' needle value.
    s.compress = 0.5;
    return s;
}

std::vector<Feature> features (const Settings& s)
{
    const Point knob = knob::centreOnPanel (panel::kKnobCompress, knob::kLargeCentre);
    // Halfway between the pointer's inner and outer radius, so the box sits on the middle of the
    // pointer.
    const double pointerMid = (knob::kLarge.pointerInner + knob::kLarge.pointerOuter) / 2.0;
    const Point pointer = polar (knob, pointerMid, knob::angleForFrame (63));
    const Point needle = polar (vu::kPivot, 80.0, vu::angleForFrame (vu::frameForValue (s.needle)));
    const Point lever = sw::onPanel (panel::kSwitchCompLimit, { sw::kCompLimitNut.x + sw::kLeverLength,
                                                                 sw::kCompLimitNut.y });
    // The caption box is 60 by 10, centred on the knob horizontally and on this line vertically.
    const double captionY = panel::kKnobCompress.bottom() + 3.0;

    // Each point-like feature gets a square box centred on its point, for example the pointer's
    // spans pointer.x - 6 to pointer.x + 6.
    return {
        { "knob pointer (COMPRESS)", pointer.x - 6.0, pointer.y - 6.0, 12.0, 12.0 },
        { "VU needle", needle.x - 6.0, needle.y - 6.0, 12.0, 12.0 },
        { "printed text (COMPRESS)", knob.x - 30.0, captionY - 5.0, 60.0, 10.0 },
        { "switch lever (COMP/LIMIT)", lever.x - 7.0, lever.y - 7.0, 14.0, 14.0 },
    };
}

struct Render
{
    const char* name;
    const ImageSet* images;
    double scale;
    cairo_filter_t filter;
};

double luminance (std::uint32_t p)
{
    // Rec. 709 luma weights on the red, green and blue bytes of a packed pixel, scaled to 0..1:
    // white 0xffffff gives 1.0 and pure green 0x00ff00 gives 0.7152.
    return (0.2126 * ((p >> 16) & 0xff) + 0.7152 * ((p >> 8) & 0xff) + 0.0722 * (p & 0xff)) / 255.0;
}

// The largest intensity difference between neighbouring physical pixels,
// across and along, inside the feature's area.
double steepestStep (const Bitmap& editor, double scale, const Feature& f)
{
    // Floor at the start and ceil at the end, so partly covered pixels count: x = 10.3, w = 12 at
    // scale 1.5 gives columns 15 up to 34.
    const int x0 = int (std::floor (f.x * scale)), y0 = int (std::floor (f.y * scale));
    const int x1 = int (std::ceil ((f.x + f.w) * scale)), y1 = int (std::ceil ((f.y + f.h) * scale));
    double steepest = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const double here = luminance (editor.at (x, y));
            // Each pixel is compared with its right and lower neighbour, which for the last column
            // and row lie one pixel outside the box.
            steepest = std::max (steepest, std::abs (luminance (editor.at (x + 1, y)) - here));
            steepest = std::max (steepest, std::abs (luminance (editor.at (x, y + 1)) - here));
        }
    return steepest;
}

Bitmap compose (const Render& r, const Settings& settings)
{
    // The panel's design size rounded to whole physical pixels.
    const int w = int (std::lround (panel::kWidth * r.scale)), h = int (std::lround (panel::kHeight * r.scale));
    cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create (surface);
    // drawEditor then draws in design coordinates at any scale.
    cairo_scale (cr, r.scale, r.scale);
    drawEditor (cr, *r.images, settings, r.filter);
    cairo_destroy (cr);
    return takeSurface (surface);
}
} // namespace

int runSharpness()
{
    const ImageSet design (1), hiRes (::panel::kHiResFactor);
    if (! design.isComplete() || ! hiRes.isComplete())
        return 1;

    const Settings settings = measuringSettings();
    const auto edges = features (settings);

    // The editor's software renderer resamples bilinearly at every scale.
    const Render renders[] = {
        { "1x images at 1x", &design, 1.0, CAIRO_FILTER_BILINEAR },
        { "1x images bilinear to 1.5x", &design, 1.5, CAIRO_FILTER_BILINEAR },
        { "1x images bilinear to 2x", &design, 2.0, CAIRO_FILTER_BILINEAR },
        { "2x images bilinear to 1.5x", &hiRes, 1.5, CAIRO_FILTER_BILINEAR },
        { "2x images area-averaged to 1.5x", &hiRes, 1.5, CAIRO_FILTER_GOOD },
        { "2x images at 2x", &hiRes, 2.0, CAIRO_FILTER_BILINEAR },
    };

    std::vector<double> reference;
    std::printf ("%-34s", "steepest step per pixel (of 1x)");
    for (const auto& e : edges)
        std::printf ("  %-26s", e.name);
    std::printf ("\n");

    for (const auto& r : renders)
    {
        const Bitmap editor = compose (r, settings);
        std::printf ("%-34s", r.name);
        for (std::size_t i = 0; i < edges.size(); ++i)
        {
            const double step = steepestStep (editor, r.scale, edges[i]);
            if (reference.size() < edges.size())
                reference.push_back (step);
            // The bracketed figure is the step divided by the first render's step for the same
            // feature.
            std::printf ("  %.3f (%.2f)%-14s", step, step / reference[i], "");
        }
        std::printf ("\n");
    }
    return 0;
}

} // namespace artwork
