#pragma once

namespace Drovak
{
namespace Cpu
{
// Whether this machine runs the kernels built for AVX2 and FMA. Asked once, while the library
// loads, then remembered; false wherever the build has no such kernels, and wherever the
// environment variable DROVAK_NO_AVX2 is set (to run, and test, the baseline kernels on any
// machine).
bool hasAvx2();
} // namespace Cpu
} // namespace Drovak
