#pragma once

// The engine's two output filters (a high-pass into a low-pass, both Direct Form I in double
// precision, two channels each) in the four lanes of one AVX register, built for AVX2 in a
// file of their own: call it only where Cpu::hasAvx2() says the CPU has it. The low-pass runs
// a few frames behind the high-pass, so that each step is one register's arithmetic for all four
// sections. Per lane the operations and their order are BiquadLanes::process's: the results
// are the same to the last bit.
namespace Drovak
{
namespace OutputFiltersAvx2
{
// Lanes: high-pass left, high-pass right, low-pass left, low-pass right.
struct Sections
{
    double b0[4], b1[4], b2[4], a1[4], a2[4];
    double x1[4], x2[4], y1[4], y2[4];
};

// Both filters over a run of frames in place. The caller sees that nothing can overflow:
// there is no check for non-finite results here.
void process (Sections& sections, float* left, float* right, int numFrames);
} // namespace OutputFiltersAvx2
} // namespace Drovak
