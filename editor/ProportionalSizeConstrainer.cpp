/*
 * Keeps a resizable window at the panel's proportions by deriving from JUCE's bounds constrainer.
 * The constructor fixes the aspect ratio and the size limits from the panel's size times its scale
 * range. checkBounds then either accepts any size, defers to JUCE, or fits the largest
 * proportional size inside the request.
 */
#include "ProportionalSizeConstrainer.h"

#include "PanelGeometry.h"

#include <cmath>

namespace
{
// Rounds to the nearest pixel, so a size of 333 at scale 1.5 (499.5) gives 500.
int scaled (int size, double scale)
{
    return static_cast<int> (std::lround (size * scale));
}
} // namespace

ProportionalSizeConstrainer::ProportionalSizeConstrainer()
{
    setFixedAspectRatio (static_cast<double> (panel::kWidth) / panel::kHeight);
    setSizeLimits (scaled (panel::kWidth, panel::kMinScale), scaled (panel::kHeight, panel::kMinScale),
                   scaled (panel::kWidth, panel::kMaxScale), scaled (panel::kHeight, panel::kMaxScale));
}

void ProportionalSizeConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                               const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                               bool isStretchingBottom, bool isStretchingRight)
{
    if (takesAnySize)
        return;

    const auto stretchingVertically = isStretchingTop || isStretchingBottom;
    const auto stretchingHorizontally = isStretchingLeft || isStretchingRight;
    // A single-edge drag sets one flag but not the other, and JUCE lets that edge lead. A corner
    // drag sets both, and a host resize sets neither; both of those cases fall through to the fit
    // below.
    if (stretchingVertically != stretchingHorizontally || bounds.isEmpty())
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        return;
    }

    // The smaller ratio is the one that fits in both directions. With ratios 1.25 across and 1.1
    // down, 1.1 wins. The 1e-9 stops an exact product that lands a hair below an integer from
    // losing a pixel.
    const auto fit = juce::jmin (bounds.getWidth() / static_cast<double> (panel::kWidth),
                                 bounds.getHeight() / static_cast<double> (panel::kHeight));
    // Rounded down, so the result never exceeds the area it was fitted into.
    const auto width = juce::jlimit (getMinimumWidth(), getMaximumWidth(), static_cast<int> (std::floor (panel::kWidth * fit + 1.0e-9)));
    // Rounded as a reopened window's height is; still inside, since width × 2.1 is.
    const auto height = panel::heightForWidth (width);
    // setSize keeps the bounds' top-left corner and replaces only the size.
    bounds.setSize (width, height);
}
