// The editor composed the way the editor composes it: the background, then one
// frame of each strip at its control's bounds, from either resolution's images.
#pragma once

#include "images.h"

#include <cairo.h>

namespace artwork
{

// One setting of every control and display.
struct Settings
{
    double compress, loCut, wetDry, input, makeUp, scGain, scFreq, scQ; // knob travel, 0..1
    bool sidechainOn, autoOn, limitOn;
    double needle;                                     // published needle value
    double inPeak[2], inRms[2], outPeak[2], outRms[2]; // linear levels per channel
    bool savePressed;
};

// Defaults as a fresh instance opens: nothing compressed, quiet levels.
extern const Settings kRestingSettings;

// Working hard: 6 dB of gain reduction, everything switched on, one clip.
extern const Settings kBusySettings;

// Draws the editor in design units into the current user space, taking each
// image from `images` whatever its resolution; `filter` resamples them.
void drawEditor (cairo_t* cr, const ImageSet& images, const Settings& settings,
                 cairo_filter_t filter = CAIRO_FILTER_GOOD);

// Both settings at 1x from the design-resolution images, then at 1.5x from the
// high-resolution ones, as the editor draws above one pixel per design pixel.
cairo_surface_t* renderPreview (const ImageSet& design, const ImageSet& hiRes);

} // namespace artwork
