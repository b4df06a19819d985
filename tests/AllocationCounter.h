#pragma once

#include <cstddef>

// Counts the allocations the calling thread makes between start and stop: operator new and, on
// glibc, the malloc family (which JUCE's HeapBlock and AudioBuffer use directly), replaced in
// the test executable and exported from it, so that a plug-in loaded with dlopen binds to them
// too. On Linux, allocations with code of a plug-in bundle on the call stack are also counted
// apart, telling the plug-in's own from the hosting code's.
struct AllocationCount
{
    long all = 0;
    std::size_t bytes = 0;
    long fromPlugIn = 0; // with code in a .vst3 or .lv2 bundle on the stack
};

void startCountingAllocations();
AllocationCount stopCountingAllocations();
