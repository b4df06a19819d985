/*
 * Composes the editor from the rendered images. drawEditor paints the background, then cuts one
 * frame out of each control's strip at that control's bounds, choosing the frame from a Settings
 * value. renderPreview lays four such editors out side by side on a grey sheet: the resting and
 * busy settings at 1x from the design images, then again at 1.5x from the high-resolution images.
 * Blitter carries the context, the image set's scale and the filter, and converts source
 * rectangles from design units into image pixels.
 */
#include "preview.h"

#include "draw.h"

#include <algorithm>
#include <cmath>

namespace artwork
{

// Values follow Settings' field order: eight knob travels, three switches, the needle value, the
// four level pairs, then savePressed.
const Settings kRestingSettings { 0.0, 0.0, 0.0, 48.0 / 72.0, 48.0 / 72.0, 1.5 / 4.0, 40.0 / 180.0, 0.0,
                                  false, false, false, vu::needleValueForGain (1.0),
                                  { 0.30, 0.28 }, { 0.14, 0.13 }, { 0.31, 0.29 }, { 0.15, 0.14 },
                                  false };

// A first-channel input peak of 1.05 is above 1.0, so drawMeter lights that channel's clip
// indicator. No other level exceeds 1.
const Settings kBusySettings { 0.7, 0.5, 0.25, 0.8, 0.9, 0.75, 0.6, 0.35,
                               true, true, true, vu::needleValueForGain (0.5),
                               { 1.05, 0.92 }, { 0.55, 0.50 }, { 0.62, 0.60 }, { 0.40, 0.38 },
                               true };

namespace
{
// Draws the design-unit rectangle (sx, sy, w, h) of an image at (dx, dy),
// whatever the image's own resolution.
struct Blitter
{
    cairo_t* cr;
    // Image pixels per design unit. Source rectangles are multiplied by this value.
    int imageScale;
    cairo_filter_t filter;

    // Only the rectangle itself is sampled, as when the editor draws a
    // frame cut out of its strip.
    void operator() (const Bitmap& src, int sx, int sy, int w, int h, int dx, int dy, double alpha = 1.0) const
    {
        // The cut-out is in image pixels. For example, at scale 2, a design x of 10 and width of
        // 30 become x 20 and width 60.
        cairo_surface_t* frame = surfaceOver (src, sx * imageScale, sy * imageScale, w * imageScale, h * imageScale);
        cairo_save (cr);
        cairo_rectangle (cr, dx, dy, w, h);
        cairo_clip (cr);
        cairo_translate (cr, dx, dy);
        // Scaling down by imageScale makes that many image pixels cover one design unit, whatever
        // the current user space is.
        cairo_scale (cr, 1.0 / imageScale, 1.0 / imageScale);
        cairo_set_source_surface (cr, frame, 0, 0);
        cairo_pattern_set_filter (cairo_get_source (cr), filter);
        // PAD makes filtering at the frame's border sample the frame's own edge pixels instead of
        // the transparent area outside it.
        cairo_pattern_set_extend (cairo_get_source (cr), CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha (cr, alpha);
        cairo_restore (cr);
        // The frame surface is released only after the restore has dropped the source pattern that
        // uses it.
        cairo_surface_destroy (frame);
    }
};

// The knob frame for a travel proportion: ceil, as the editor rounds.
void knobAt (const Blitter& blit, const Bitmap& strip, const Rect& bounds, double proportion)
{
    // Frames are stacked vertically, one bounds.h apart. For example, with a last frame of 100, a
    // proportion of 0.255 gives ceil(25.5) = 26. A proportion of 0 gives frame 0, and 1 gives the
    // last frame.
    const int frame = static_cast<int> (std::ceil (knob::kLastFrame * proportion));
    blit (strip, 0, frame * bounds.h, bounds.w, bounds.h, bounds.x, bounds.y);
}

void twoFrame (const Blitter& blit, const Bitmap& pair, const Rect& bounds, int frameWidth, bool second)
{
    // The two frames sit side by side, so the second one starts at x = frameWidth.
    blit (pair, second ? frameWidth : 0, 0, frameWidth, bounds.h, bounds.x, bounds.y);
}

void drawMeter (const Blitter& blit, const ImageSet& images, const Rect& bounds, const double peak[2],
                const double rms[2])
{
    const Bitmap& bar = images.find ("meterBar");
    const Bitmap& clip = images.find ("meterClip");
    const Rect* bars[2] = { &panel::kMeterBarLeft, &panel::kMeterBarRight };
    const Rect* clips[2] = { &panel::kMeterClipLeft, &panel::kMeterClipRight };
    // There is one frame for each possible count of lit rows, from 0 up to the bar's height.
    constexpr int frames = panel::kMeterBarLeft.h + 1;

    for (int ch = 0; ch < 2; ++ch)
    {
        const Rect& b = *bars[ch];
        auto frameFor = [] (double v) {
            // Negative levels give frame 0, and levels of 1.0 or more give the last frame. For
            // example, with a height of 60 there are 61 frames, and 0.5 gives frame 30.
            return std::min (static_cast<int> (static_cast<float> (std::max (0.0, v)) * frames), frames - 1);
        };
        // Peak layer at half opacity under the RMS layer.
        blit (bar, 0, frameFor (peak[ch]) * b.h, b.w, b.h, bounds.x + b.x, bounds.y + b.y, 0.5);
        blit (bar, 0, frameFor (rms[ch]) * b.h, b.w, b.h, bounds.x + b.x, bounds.y + b.y, 1.0);
        // The clip indicator lights when either level is strictly above 1.0 on that channel.
        if (peak[ch] > 1.0 || rms[ch] > 1.0)
            blit (clip, 0, 0, clips[ch]->w, clips[ch]->h, bounds.x + clips[ch]->x, bounds.y + clips[ch]->y);
    }
}

constexpr int kGap = 16;
constexpr double kLargeScale = 1.5;
} // namespace

void drawEditor (cairo_t* cr, const ImageSet& images, const Settings& s, cairo_filter_t filter)
{
    using namespace panel;
    const Blitter blit { cr, images.scale(), filter };
    // The full background goes first, so every control frame is drawn over it.
    blit (images.find ("background"), 0, 0, kWidth, kHeight, 0, 0);

    const Bitmap& small = images.find ("knobSmall");
    knobAt (blit, small, kKnobSidechainGain, s.scGain);
    knobAt (blit, images.find ("knobLarge"), kKnobCompress, s.compress);
    knobAt (blit, images.find ("knobMedium"), kKnobLoCut, s.loCut);
    knobAt (blit, small, kKnobSidechainFreq, s.scFreq);
    knobAt (blit, small, kKnobSidechainQ, s.scQ);
    knobAt (blit, small, kKnobWetDry, s.wetDry);
    knobAt (blit, small, kKnobInput, s.input);
    knobAt (blit, small, kKnobMakeUp, s.makeUp);

    const Rect& vuBounds = kVuNeedle;
    blit (images.find ("vuNeedle"), 0, vu::frameForValue (s.needle) * vuBounds.h, vuBounds.w, vuBounds.h,
          vuBounds.x, vuBounds.y);
    drawMeter (blit, images, kInputMeter, s.inPeak, s.inRms);
    drawMeter (blit, images, kOutputMeter, s.outPeak, s.outRms);

    twoFrame (blit, images.find ("buttonSave"), kSaveButton, kButtonFaceWidth, s.savePressed);
    // These three buttons are always shown unpressed.
    twoFrame (blit, images.find ("buttonDelete"), kDeleteButton, kButtonFaceWidth, false);
    twoFrame (blit, images.find ("buttonPrevious"), kPreviousButton, kButtonFaceWidth, false);
    twoFrame (blit, images.find ("buttonNext"), kNextButton, kButtonFaceWidth, false);

    twoFrame (blit, images.find ("switchSidechain"), kSwitchSidechain, kSwitchSidechain.w, s.sidechainOn);
    twoFrame (blit, images.find ("switchAuto"), kSwitchAuto, kSwitchAuto.w, s.autoOn);
    twoFrame (blit, images.find ("switchCompLimit"), kSwitchCompLimit, kSwitchCompLimit.w, s.limitOn);
}

cairo_surface_t* renderPreview (const ImageSet& design, const ImageSet& hiRes)
{
    using panel::kHeight;
    using panel::kWidth;
    // The large sizes are truncated to whole pixels.
    const int largeW = static_cast<int> (kWidth * kLargeScale), largeH = static_cast<int> (kHeight * kLargeScale);
    // Five gaps cover the left margin, the three spaces between the four editors, and the right
    // margin.
    const int width = kGap * 5 + kWidth * 2 + largeW * 2;
    // The height fits the large editors, so the 1x editors leave empty sheet below them.
    const int height = kGap * 2 + largeH;

    cairo_surface_t* out = cairo_image_surface_create (CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create (out);
    cairo_set_source_rgb (cr, 0.16, 0.16, 0.165);
    cairo_paint (cr);

    struct Placement
    {
        const Settings* settings;
        double scale;
        const ImageSet* images;
    };
    const Placement placements[] = { { &kRestingSettings, 1.0, &design },
                                     { &kBusySettings, 1.0, &design },
                                     { &kRestingSettings, kLargeScale, &hiRes },
                                     { &kBusySettings, kLargeScale, &hiRes } };
    double x = kGap;
    for (const auto& p : placements)
    {
        cairo_save (cr);
        cairo_translate (cr, x, kGap);
        cairo_scale (cr, p.scale, p.scale);
        // The default filter applies. The save, translate and scale around this call map design
        // units to this placement's spot.
        drawEditor (cr, *p.images, *p.settings);
        cairo_restore (cr);
        // x advances by the placement's scaled width plus one gap.
        x += kWidth * p.scale + kGap;
    }

    cairo_destroy (cr);
    return out;
}

} // namespace artwork
