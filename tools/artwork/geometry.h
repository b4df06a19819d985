// The geometry that the background and the moving parts must agree on (knob
// centres, the VU needle's pivot and angles, the switch nuts), on top of the
// panel layout the editor shares. Everything that is drawn twice — once
// printed on the background and once in a strip — takes its numbers from here.
#pragma once

#include "PanelGeometry.h"

#include <algorithm>
#include <cmath>

namespace artwork
{

using Rect = ::panel::Rect;

struct Point
{
    double x, y;
};

constexpr double kPi = 3.14159265358979323846;
constexpr double degToRad (double deg) { return deg * kPi / 180.0; }

// Point at `radius` from `centre`, `angleDeg` measured clockwise from twelve o'clock.
inline Point polar (Point centre, double radius, double angleDeg)
{
    const double a = degToRad (angleDeg);
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

// The panel's layout and strip sizes come from the header the editor uses.
namespace panel
{
using namespace ::panel;
constexpr int kButtonFaceWidth = kButtonFace.w;
} // namespace panel

namespace knob
{
constexpr int kFrames = panel::kKnobFrames;
constexpr int kLastFrame = kFrames - 1;

// Pointer travel: seven o'clock at the minimum, five o'clock at the maximum.
constexpr double kSweepDeg = 150.0;

inline double angleForFrame (int frame)
{
    return -kSweepDeg + 2.0 * kSweepDeg * frame / kLastFrame;
}

inline double angleForProportion (double proportion)
{
    return -kSweepDeg + 2.0 * kSweepDeg * proportion;
}

// Each knob's centre in its own frame. Frames are a few pixels taller than
// wide: the extra rows hold the shadow that falls down and to the right.
constexpr Point kLargeCentre { 55.0, 55.0 };
constexpr Point kMediumCentre { 26.0, 26.0 };
constexpr Point kSmallCentre { 10.5, 10.5 };

// Large and medium knobs: cap, and the skirt whose groove carries the red arc.
struct Proportions
{
    double skirtRadius;
    double grooveRadius;   // centre line of the red arc
    double grooveWidth;
    double capRadius;
    double pointerInner;   // pointer line runs from here...
    double pointerOuter;   // ...to here
    double pointerWidth;
};

constexpr Proportions kLarge { 43.0, 39.0, 4.0, 33.5, 13.0, 31.0, 2.6 };
constexpr Proportions kMedium { 20.5, 18.5, 2.6, 15.5, 5.5, 14.0, 1.8 };

// Small knobs: a round cap over a hexagonal body printed on the background.
constexpr double kSmallHexRadius = 10.0;   // centre to corner
constexpr double kSmallCapRadius = 7.3;

inline Point centreOnPanel (const Rect& bounds, Point centreInFrame)
{
    return { bounds.x + centreInFrame.x, bounds.y + centreInFrame.y };
}
} // namespace knob

namespace vu
{
constexpr int kFrames = panel::kVuFrames;
constexpr int kLastFrame = kFrames - 1;

// The pivot lies below the face, hidden by the cover plate; the needle is
// visible only above the cover's edge, which sits just inside the bottom of
// the needle strip's frame.
constexpr Point kPivot { panel::kVuNeedle.x + 100.5, 216.0 };
constexpr double kCoverTop = panel::kVuNeedle.bottom() - 2.0;
constexpr double kNeedleTipRadius = kPivot.y - panel::kVuNeedle.y - 2.5;

// The needle turns by a fixed step per frame. Frame 0 rests on the 20 mark,
// frame 95 on the 0 mark; the red +1..+3 marks continue beyond at the
// spacing of the last decibel, so the printed scale is symmetric about twelve.
constexpr double kStartDeg = -48.0;
constexpr double kDegPerFrame = 0.75;

inline double angleForFrame (double frame)
{
    return kStartDeg + kDegPerFrame * frame;
}

// The needle position the processor publishes for a gain of g (linear, 0..1).
inline double needleValueForGain (double g)
{
    return 0.000265126 + 0.3941142 * g + 1.47376 * g * g - 2.784559 * std::pow (g, 3.0)
           + 3.744436 * std::pow (g, 4.0) - 1.828593 * std::pow (g, 5.0);
}

// The frame the needle strip shows for a published value.
inline int frameForValue (double v)
{
    const int frame = static_cast<int> (static_cast<float> (std::max (0.0, v)) * kFrames);
    return std::min (frame, kLastFrame);
}

// Where a scale mark for `gainReductionDb` (0 or below) is printed: exactly
// where the needle stops for that much gain reduction. The 20 mark is the
// left end of the scale, where the needle rests for 20 dB or more.
inline double frameForGainReduction (double gainReductionDb)
{
    constexpr double kLeftEndDb = -20.0;
    if (gainReductionDb <= kLeftEndDb)
        return 0.0;
    return frameForValue (needleValueForGain (std::pow (10.0, gainReductionDb / 20.0)));
}

// Over-zone marks (+1, +2, +3) lie beyond frame 95 at the width of the last decibel.
inline double frameForOverDb (double db)
{
    const double lastDbFrames = kLastFrame - frameForGainReduction (-1.0);
    return kLastFrame + db * lastDbFrames;
}

// Inner percentage scale: linear gain, in percent, placed like the decibel marks.
inline double frameForPercent (double percent)
{
    return frameForValue (needleValueForGain (percent / 100.0));
}

// Printed scale radii, measured from the pivot.
constexpr double kArcRadius = kNeedleTipRadius - 9.0;
constexpr double kMajorTickLength = 7.0;
constexpr double kMinorTickLength = 4.0;
constexpr double kLabelRadius = kArcRadius + 15.0;
constexpr double kInnerArcRadius = kArcRadius - 14.0;
constexpr double kInnerLabelRadius = kInnerArcRadius - 9.5;
} // namespace vu

namespace meter
{
// The LED bars read as segments: the lowest row of every four is a faint gap,
// printed dark on the background and lit dimmer in the bar strip.
constexpr int kSegmentRows = 4;
constexpr bool isSegmentGap (int rowFromBottom) { return rowFromBottom % kSegmentRows == 0; }
} // namespace meter

namespace sw
{
// Moving parts of the switches, in each image frame's own coordinates. The
// hexagonal nut under each lever is printed on the background at the same spot.
constexpr double kNutRadius = 9.5;       // centre to corner of the hex nut
constexpr double kLampRadius = 5.5;      // lens, inside its bezel
constexpr double kLampBezelRadius = 7.5;
constexpr double kLeverLength = 11.5;

constexpr Point kSidechainLamp { 20.5, 13.5 };
constexpr Point kSidechainNut { 20.5, 41.5 };

constexpr Point kAutoLamp { 11.5, 15.5 };
constexpr Point kAutoNut { 36.5, 15.5 };

constexpr Point kCompLimitLampLeft { 22.0, 23.0 };
constexpr Point kCompLimitNut { 54.0, 23.0 };
constexpr Point kCompLimitLampRight { 86.0, 23.0 };

inline Point onPanel (const Rect& bounds, Point inFrame)
{
    return { bounds.x + inFrame.x, bounds.y + inFrame.y };
}
} // namespace sw

} // namespace artwork
