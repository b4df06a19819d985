// How far the single-precision compressor lies from the library's double build of the same
// design: peak and RMS difference of the output, in dBFS, per processing rate and mode, on
// loud material (pink noise under a level envelope, peaks near full scale) and on the same
// material 40 dB down. The float build runs its block path, the double build frame by frame.
#include "Opto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

// Pink noise (Kellet's three-pole approximation) under a slow level envelope with bursts.
Stereo loudMaterial (double rate, double seconds, float scale)
{
    const auto n = static_cast<size_t> (rate * seconds);
    Stereo s { std::vector<float> (n), std::vector<float> (n) };
    std::mt19937 rng (11);
    std::normal_distribution<double> white (0.0, 1.0);
    double b[2][3] = {};
    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const double envelope = 0.35 + 0.25 * std::sin (2.0 * 3.141592653589793 * 0.7 * t) + (std::fmod (t, 0.5) < 0.05 ? 0.4 : 0.0);
        for (int c = 0; c < 2; ++c)
        {
            const double w = white (rng);
            b[c][0] = 0.99765 * b[c][0] + w * 0.0990460;
            b[c][1] = 0.96300 * b[c][1] + w * 0.2965164;
            b[c][2] = 0.57000 * b[c][2] + w * 1.0526913;
            const double pink = (b[c][0] + b[c][1] + b[c][2] + w * 0.1848) * 0.11;
            const double x = std::clamp (envelope * pink, -1.0, 1.0) * scale;
            (c == 0 ? s.left : s.right)[i] = static_cast<float> (x);
        }
    }
    return s;
}

struct Difference
{
    double peakDb, rmsDb;
};

Difference measure (float rate, bool limiter, float scale)
{
    const auto in = loudMaterial (rate, 3.0, scale);
    Drovak::Compressor::Opto<float> single;
    Drovak::Compressor::Opto<double> reference;
    single.init (rate);
    reference.init (rate);
    // The quiet material is compressed as deeply as the loud.
    const auto thresholdDb = -18.0f + 20.0f * std::log10 (scale);
    single.setThreshold (thresholdDb);
    reference.setThreshold (thresholdDb);
    single.setLimiter (limiter);
    reference.setLimiter (limiter);

    auto left = in.left, right = in.right;
    constexpr int block = 256;
    for (size_t start = 0; start < left.size(); start += block)
        single.processBlock (left.data() + start, right.data() + start, nullptr,
                             static_cast<int> (std::min<size_t> (block, left.size() - start)));

    double peak = 0.0, squares = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        double l = in.left[i], r = in.right[i];
        reference.processStereo (l, r, 0.0);
        for (const double d : { static_cast<float> (l) - static_cast<double> (left[i]), static_cast<float> (r) - static_cast<double> (right[i]) })
        {
            peak = std::max (peak, std::abs (d));
            squares += d * d;
        }
    }
    const auto toDb = [] (double x) { return x > 0.0 ? 20.0 * std::log10 (x) : -999.0; };
    return { toDb (peak), toDb (std::sqrt (squares / (2.0 * static_cast<double> (left.size())))) };
}
} // namespace

int main()
{
    std::printf ("| rate | material | compressing (peak / RMS) | limiting (peak / RMS) |\n|---|---|---|---|\n");
    for (const float base : { 44100.0f, 48000.0f })
        for (const int factor : { 1, 2, 4, 8 })
            for (const float scale : { 1.0f, 0.01f })
            {
                const auto rate = base * static_cast<float> (factor);
                const auto c = measure (rate, false, scale);
                const auto l = measure (rate, true, scale);
                std::printf ("| %.1f kHz (%dx) | %s | %.0f / %.0f dBFS | %.0f / %.0f dBFS |\n", rate / 1000.0f, factor,
                             scale == 1.0f ? "loud" : "-40 dB", c.peakDb, c.rmsDb, l.peakDb, l.rmsDb);
            }
    return 0;
}
