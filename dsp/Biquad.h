#pragma once

#include "DoubleLanes.h"
#include "Numerics.h"

#include <cmath>
#include <cstdint>

namespace Drovak
{
namespace Compressor
{

// Second-order low- or high-pass (RBJ cookbook, bandwidth form), Direct Form I, two channels,
// designed and run in double precision in both builds. The 30 Hz high-pass has its poles
// close to z = 1 (ever closer as the rate rises): in single precision its recursion amplifies
// its own rounding by 67 dB at 48 kHz and 95 dB at 384 kHz, and its coefficients misplace
// the poles at megahertz rates.
struct Biquad
{
    enum Type : std::int32_t
    {
        lowPassType = 3,
        highPassType = 4
    };

    struct Section
    {
        double a0, a1, a2, b0, b1, b2; // a1..b2 already divided by a0
        double x1, x2, y1, y2;
    };

    static constexpr float maxCornerShare = 0.45f; // of the sample rate

    Biquad (Type typeToUse, double frequencyToUse, double qToUse)
        : frequency (frequencyToUse), q (qToUse), type (typeToUse)
    {
        design();
    }

    void prepare (float newSampleRate)
    {
        sampleRate = newSampleRate;

        for (int channel = 0; channel < 2; ++channel)
            clearState (channel);

        design();
    }

    // The cookbook design; the constants are the library's single-precision ones, widened.
    void design()
    {
        // A corner at or above Nyquist (15 kHz at rates below 30 kHz) gives an unstable
        // section: the corner is held at 0.45 of the rate instead.
        const double rate = sampleRate;
        const double nyquistLimit = static_cast<double> (maxCornerShare * sampleRate);
        const double corner = frequency < nyquistLimit ? frequency : nyquistLimit;
        const double w0 = corner * twoPi<double> / rate;
        const double c = std::cos (w0);
        const double s = std::sin (w0);

        // q is read as the reciprocal of a bandwidth in octaves; no w0 / sin w0 correction.
        const double qe = 1.0 / (2.0 * std::sinh (halfLn2<double> / q));
        const double alpha = s / (2.0 * qe);

        const double b0 = type == lowPassType ? (1.0 - c) / 2.0 : (1.0 + c) / 2.0;
        const double b1 = type == lowPassType ? 1.0 - c : -(1.0 + c);
        const double a0 = 1.0 + alpha;
        const double a1 = -2.0 * c;
        const double a2 = 1.0 - alpha;

        for (auto& sec : sections)
        {
            sec.a0 = a0;
            sec.a1 = a1 / a0;
            sec.a2 = a2 / a0;
            sec.b0 = b0 / a0;
            sec.b1 = b1 / a0;
            sec.b2 = b0 / a0;
        }
    }

    // The last output enters last, so the recursion waits for one multiply and one subtraction.
    double process (int channel, double x)
    {
        auto& s = sections[channel];
        const double y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a2 * s.y2 - s.a1 * s.y1;
        s.y2 = s.y1;
        s.y1 = y;
        s.x2 = s.x1;
        s.x1 = x;
        return y;
    }

    void clearState (int channel)
    {
        auto& s = sections[channel];
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
    }

    Section sections[2] {};
    float sampleRate = defaultSampleRate;
    double frequency;
    double q;
    std::int32_t type;
};

// A Biquad's two channels in the lanes of one register, for a run of frames: load, process
// frame by frame, store the states back. Per channel the same arithmetic as Biquad::process.
struct BiquadLanes
{
    explicit BiquadLanes (const Biquad& f) { load (f); }

    void load (const Biquad& f)
    {
        const auto& l = f.sections[0];
        const auto& r = f.sections[1];
        b0 = DoubleLanes::of (l.b0, r.b0);
        b1 = DoubleLanes::of (l.b1, r.b1);
        b2 = DoubleLanes::of (l.b2, r.b2);
        a1 = DoubleLanes::of (l.a1, r.a1);
        a2 = DoubleLanes::of (l.a2, r.a2);
        x1 = DoubleLanes::of (l.x1, r.x1);
        x2 = DoubleLanes::of (l.x2, r.x2);
        y1 = DoubleLanes::of (l.y1, r.y1);
        y2 = DoubleLanes::of (l.y2, r.y2);
    }

    void store (Biquad& f) const
    {
        auto& l = f.sections[0];
        auto& r = f.sections[1];
        l.x1 = x1.left();
        r.x1 = x1.right();
        l.x2 = x2.left();
        r.x2 = x2.right();
        l.y1 = y1.left();
        r.y1 = y1.right();
        l.y2 = y2.left();
        r.y2 = y2.right();
    }

    DoubleLanes process (DoubleLanes x)
    {
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a2 * y2 - a1 * y1;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        return y;
    }

    DoubleLanes b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

} // namespace Compressor
} // namespace Drovak
