#pragma once

namespace Drovak
{
namespace Cpu
{
// Whether this machine runs the kernels built for AVX2 and FMA. Asked once, then remembered;
// false wherever the build has no such kernels.
bool hasAvx2();
} // namespace Cpu
} // namespace Drovak
