// The panel's geometry, shared by the editor that places its controls and the artwork generator
// that draws them: the design size, every control's bounds, and each image strip's frame size and
// frame count. Plain C++ so the generator needs no JUCE.
#pragma once

namespace panel
{
struct Rect
{
    int x, y, w, h;

    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
};

struct Size
{
    int w, h;
};

constexpr int kWidth = 300;
constexpr int kHeight = 630;

// The height of a window of the panel's proportion, rounded to the nearest pixel (halves up).
constexpr int heightForWidth (int width)
{
    return (width * kHeight + kWidth / 2) / kWidth;
}

// The window scales between half and one and a half times the design.
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 1.5;

// Bounds of every child, in design pixels.
constexpr Rect kPresetBox { 63, 4, 175, 25 };
constexpr Rect kSaveButton { 5, 7, 52, 21 };
constexpr Rect kDeleteButton { 33, 7, 52, 21 };
constexpr Rect kPreviousButton { 242, 7, 52, 21 };
constexpr Rect kNextButton { 270, 7, 52, 21 };
constexpr Rect kOversamplingBox { 163, 35, 75, 21 };
constexpr Rect kVuNeedle { 50, 89, 201, 79 };
constexpr Rect kInputMeter { 10, 294, 16, 147 };
constexpr Rect kOutputMeter { 278, 294, 16, 147 };

constexpr Rect kKnobSidechainGain { 91, 580, 21, 22 };
constexpr Rect kKnobSidechainFreq { 186, 580, 21, 22 };
constexpr Rect kKnobSidechainQ { 250, 580, 21, 22 };
constexpr Rect kKnobLoCut { 199, 313, 52, 53 };
constexpr Rect kKnobCompress { 70, 333, 110, 116 };
constexpr Rect kKnobWetDry { 213, 404, 21, 22 };
constexpr Rect kKnobInput { 45, 475, 21, 22 };
constexpr Rect kKnobMakeUp { 213, 473, 21, 22 };

constexpr Rect kSwitchSidechain { 23, 555, 41, 64 };
constexpr Rect kSwitchAuto { 142, 502, 55, 31 };
constexpr Rect kSwitchCompLimit { 98, 261, 108, 46 };

// Film strips: frames stacked from the top (knobs, needle, meter bars) or two frames side by
// side (buttons and switches: left up or off, right pressed or on).
constexpr int kKnobFrames = 127;
constexpr Size kSmallKnobFrame { 21, 22 };
constexpr Size kMediumKnobFrame { 52, 53 };
constexpr Size kLargeKnobFrame { 110, 116 };

constexpr int kVuFrames = 96;
constexpr Size kVuFrame { kVuNeedle.w, kVuNeedle.h };

constexpr int kMeterFrames = 141;
constexpr Size kMeterBarFrame { 4, 140 };
constexpr Size kMeterClip { 4, 2 };

// A preset button's component is as wide as its two-frame image and paints its face in the left half.
constexpr Size kButtonFace { 26, 21 };

constexpr Size kSidechainSwitchFrame { 41, 64 };
constexpr Size kAutoSwitchFrame { 55, 31 };
constexpr Size kCompLimitSwitchFrame { 108, 46 };

// Inside a level meter component: a clip light above each of two bars.
constexpr Rect kMeterClipLeft { 0, 0, kMeterClip.w, kMeterClip.h };
constexpr Rect kMeterClipRight { 8, 0, kMeterClip.w, kMeterClip.h };
constexpr Rect kMeterBarLeft { 0, 7, kMeterBarFrame.w, kMeterBarFrame.h };
constexpr Rect kMeterBarRight { 8, 7, kMeterBarFrame.w, kMeterBarFrame.h };

// Every image exists at the design resolution and at twice it, for screens and window sizes
// above one physical pixel per design pixel.
constexpr int kHiResFactor = 2;
} // namespace panel
