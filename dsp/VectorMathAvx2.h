#pragma once

// The eight-lane kernels behind VectorMath, built for AVX2 in a file of their own: call them
// only where Cpu::hasAvx2() says the CPU has it.
namespace Drovak
{
namespace VectorMath
{
namespace Avx2
{
void log10 (float* out, const float* in, int n);
void exp10 (float* out, const float* in, int n);
} // namespace Avx2
} // namespace VectorMath
} // namespace Drovak
