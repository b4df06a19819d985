#include "CpuFeatures.h"
#include "VectorMath.h"

#if DROVAK_VECTOR_MATH_SLEEF && DROVAK_AVX2_KERNELS
 #include "VectorMathAvx2.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using namespace Drovak;

// How far a float lies from an exact value, in units of the float's last place there.
double ulpsFrom (float result, double exact)
{
    const auto nearest = static_cast<float> (exact);
    const double ulp = std::nextafter (std::abs (nearest), INFINITY) - std::abs (nearest);
    return std::abs (static_cast<double> (result) - exact) / ulp;
}

struct Path
{
    const char* name;
    void (*log10) (float*, const float*, int);
    void (*exp10) (float*, const float*, int);
};

std::vector<Path> pathsOnThisMachine()
{
    std::vector<Path> paths { { "chosen", VectorMath::log10, VectorMath::exp10 } };
#if DROVAK_VECTOR_MATH_SLEEF
    paths.push_back ({ "four lanes", VectorMath::Sse2::log10, VectorMath::Sse2::exp10 });
 #if DROVAK_AVX2_KERNELS
    if (Cpu::hasAvx2())
        paths.push_back ({ "eight lanes", VectorMath::Avx2::log10, VectorMath::Avx2::exp10 });
 #endif
#endif
    return paths;
}

// Detector levels from -140 dBFS to +100 dBFS and gain exponents from -10 to +2, with odd
// counts so that every path pads a tail.
std::vector<float> spread (double from, double to, int count, bool geometric)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
    {
        const double t = static_cast<double> (i) / (count - 1);
        values.push_back (static_cast<float> (geometric ? from * std::pow (to / from, t) : from + (to - from) * t));
    }
    return values;
}

// The error bound the gain computer relies on: within one ulp of the exact result, on every
// path this machine can take, and every path gives each element the same result alone as
// in a long array.
TEST (VectorMath, EveryPathIsWithinAnUlpAndIndependentOfTheArray)
{
    const auto levels = spread (1.0e-7, 1.0e5, 100003, true);
    const auto exponents = spread (-10.0, 2.0, 100003, false);

    for (const auto& path : pathsOnThisMachine())
    {
        std::vector<float> logs (levels.size()), powers (exponents.size());
        path.log10 (logs.data(), levels.data(), static_cast<int> (levels.size()));
        path.exp10 (powers.data(), exponents.data(), static_cast<int> (exponents.size()));

        double worstLog = 0.0, worstPower = 0.0;
        for (size_t i = 0; i < levels.size(); ++i)
        {
            worstLog = std::max (worstLog, ulpsFrom (logs[i], std::log10 (static_cast<double> (levels[i]))));
            worstPower = std::max (worstPower, ulpsFrom (powers[i], std::pow (10.0, static_cast<double> (exponents[i]))));
        }
        EXPECT_LE (worstLog, 1.0) << path.name;
        EXPECT_LE (worstPower, 1.0) << path.name;

        for (size_t i = 0; i < levels.size(); i += 997)
        {
            float alone = 0.0f;
            path.log10 (&alone, &levels[i], 1);
            ASSERT_EQ (alone, logs[i]) << path.name << " " << i;
            path.exp10 (&alone, &exponents[i], 1);
            ASSERT_EQ (alone, powers[i]) << path.name << " " << i;
        }
    }
}
// The switch the baseline runs of the suites rely on.
TEST (VectorMath, TheEnvironmentCanTurnTheWidestKernelsOff)
{
    if (std::getenv ("DROVAK_NO_AVX2") == nullptr)
        GTEST_SKIP() << "DROVAK_NO_AVX2 is not set in this run";
    EXPECT_FALSE (Cpu::hasAvx2());
}
} // namespace
