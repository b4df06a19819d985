// A preview of the whole editor, composed the way the editor composes it:
// the background, then one frame of each strip at its control's bounds.
#include "draw.h"
#include "images.h"

#include <algorithm>
#include <cmath>

namespace artwork
{

namespace
{
// One setting of every control and display.
struct Settings
{
    double compress, loCut, wetDry, input, makeUp, scGain, scFreq, scQ; // knob travel, 0..1
    bool sidechainOn, autoOn, limitOn;
    double needle;                               // published needle value
    double inPeak[2], inRms[2], outPeak[2], outRms[2]; // linear levels per channel
    bool savePressed;
};

cairo_surface_t* image (const std::vector<cairo_surface_t*>& images, const char* name)
{
    const auto& table = imageTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (std::string (table[i].name) == name)
            return images[i];
    return nullptr;
}

// Draws the source rectangle (sx, sy, w, h) of `src` at (dx, dy) with `alpha`.
void blit (cairo_t* cr, cairo_surface_t* src, double sx, double sy, double w, double h, double dx, double dy,
           double alpha = 1.0)
{
    cairo_save (cr);
    cairo_rectangle (cr, dx, dy, w, h);
    cairo_clip (cr);
    cairo_set_source_surface (cr, src, dx - sx, dy - sy);
    cairo_pattern_set_filter (cairo_get_source (cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha (cr, alpha);
    cairo_restore (cr);
}

// The knob frame for a travel proportion: ceil, as the editor rounds.
void knobAt (cairo_t* cr, cairo_surface_t* strip, const Rect& bounds, double proportion)
{
    const int frame = static_cast<int> (std::ceil (knob::kLastFrame * proportion));
    blit (cr, strip, 0, frame * bounds.h, bounds.w, bounds.h, bounds.x, bounds.y);
}

void twoFrame (cairo_t* cr, cairo_surface_t* pair, const Rect& bounds, int frameWidth, bool second)
{
    blit (cr, pair, second ? frameWidth : 0, 0, frameWidth, bounds.h, bounds.x, bounds.y);
}

void drawMeter (cairo_t* cr, const std::vector<cairo_surface_t*>& images, const Rect& bounds, const double peak[2],
            const double rms[2])
{
    cairo_surface_t* bar = image (images, "meterBar");
    cairo_surface_t* clip = image (images, "meterClip");
    const Rect* bars[2] = { &panel::kMeterBarLeft, &panel::kMeterBarRight };
    const Rect* clips[2] = { &panel::kMeterClipLeft, &panel::kMeterClipRight };
    constexpr int frames = panel::kMeterBarLeft.h + 1;

    for (int ch = 0; ch < 2; ++ch)
    {
        const Rect& b = *bars[ch];
        auto frameFor = [] (double v) {
            return std::min (static_cast<int> (static_cast<float> (std::max (0.0, v)) * frames), frames - 1);
        };
        // Peak layer at half opacity under the RMS layer.
        blit (cr, bar, 0, frameFor (peak[ch]) * b.h, b.w, b.h, bounds.x + b.x, bounds.y + b.y, 0.5);
        blit (cr, bar, 0, frameFor (rms[ch]) * b.h, b.w, b.h, bounds.x + b.x, bounds.y + b.y, 1.0);
        if (peak[ch] > 1.0 || rms[ch] > 1.0)
            blit (cr, clip, 0, 0, clips[ch]->w, clips[ch]->h, bounds.x + clips[ch]->x, bounds.y + clips[ch]->y);
    }
}

void drawEditor (cairo_t* cr, const std::vector<cairo_surface_t*>& images, const Settings& s)
{
    using namespace panel;
    blit (cr, image (images, "background"), 0, 0, kWidth, kHeight, 0, 0);

    cairo_surface_t* small = image (images, "knobSmall");
    knobAt (cr, small, kKnobSidechainGain, s.scGain);
    knobAt (cr, image (images, "knobLarge"), kKnobCompress, s.compress);
    knobAt (cr, image (images, "knobMedium"), kKnobLoCut, s.loCut);
    knobAt (cr, small, kKnobSidechainFreq, s.scFreq);
    knobAt (cr, small, kKnobSidechainQ, s.scQ);
    knobAt (cr, small, kKnobWetDry, s.wetDry);
    knobAt (cr, small, kKnobInput, s.input);
    knobAt (cr, small, kKnobMakeUp, s.makeUp);

    const Rect& vuBounds = kVuNeedle;
    blit (cr, image (images, "vuNeedle"), 0, vu::frameForValue (s.needle) * vuBounds.h, vuBounds.w, vuBounds.h,
          vuBounds.x, vuBounds.y);
    drawMeter (cr, images, kInputMeter, s.inPeak, s.inRms);
    drawMeter (cr, images, kOutputMeter, s.outPeak, s.outRms);

    twoFrame (cr, image (images, "buttonSave"), kSaveButton, kButtonFaceWidth, s.savePressed);
    twoFrame (cr, image (images, "buttonDelete"), kDeleteButton, kButtonFaceWidth, false);
    twoFrame (cr, image (images, "buttonPrevious"), kPreviousButton, kButtonFaceWidth, false);
    twoFrame (cr, image (images, "buttonNext"), kNextButton, kButtonFaceWidth, false);

    twoFrame (cr, image (images, "switchSidechain"), kSwitchSidechain, kSwitchSidechain.w, s.sidechainOn);
    twoFrame (cr, image (images, "switchAuto"), kSwitchAuto, kSwitchAuto.w, s.autoOn);
    twoFrame (cr, image (images, "switchCompLimit"), kSwitchCompLimit, kSwitchCompLimit.w, s.limitOn);
}

// Defaults as a fresh instance opens: nothing compressed, quiet levels.
const Settings kRestingSettings { 0.0, 0.0, 0.0, 48.0 / 72.0, 48.0 / 72.0, 1.5 / 4.0, 40.0 / 180.0, 0.0,
                                  false, false, false, vu::needleValueForGain (1.0),
                                  { 0.30, 0.28 }, { 0.14, 0.13 }, { 0.31, 0.29 }, { 0.15, 0.14 },
                                  false };

// Working hard: 6 dB of gain reduction, everything switched on, one clip.
const Settings kBusySettings { 0.7, 0.5, 0.25, 0.8, 0.9, 0.75, 0.6, 0.35,
                               true, true, true, vu::needleValueForGain (0.5),
                               { 1.05, 0.92 }, { 0.55, 0.50 }, { 0.62, 0.60 }, { 0.40, 0.38 },
                               true };

constexpr int kGap = 16;
constexpr double kLargeScale = 1.5;
} // namespace

cairo_surface_t* renderPreview (const std::vector<cairo_surface_t*>& images)
{
    using panel::kHeight;
    using panel::kWidth;
    const int largeW = static_cast<int> (kWidth * kLargeScale), largeH = static_cast<int> (kHeight * kLargeScale);
    const int width = kGap * 5 + kWidth * 2 + largeW * 2;
    const int height = kGap * 2 + largeH;

    cairo_surface_t* out = cairo_image_surface_create (CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create (out);
    cairo_set_source_rgb (cr, 0.16, 0.16, 0.165);
    cairo_paint (cr);

    struct Placement
    {
        const Settings* settings;
        double scale;
    };
    const Placement placements[] = { { &kRestingSettings, 1.0 }, { &kBusySettings, 1.0 },
                                     { &kRestingSettings, kLargeScale }, { &kBusySettings, kLargeScale } };
    double x = kGap;
    for (const auto& p : placements)
    {
        cairo_save (cr);
        cairo_translate (cr, x, kGap);
        cairo_scale (cr, p.scale, p.scale);
        drawEditor (cr, images, *p.settings);
        cairo_restore (cr);
        x += kWidth * p.scale + kGap;
    }

    cairo_destroy (cr);
    return out;
}

} // namespace artwork
