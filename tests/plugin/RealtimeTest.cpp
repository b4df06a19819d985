// The audio thread must not allocate once prepared: every allocation made on this thread while
// a block is processed is counted.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
TEST (Realtime, ProcessingAllocatesNothingAfterPreparation)
{
    for (int channels : { 1, 2 })
    {
        ProcessorHarness h;
        h.set ("knob5", 60.0f);
        h.set ("filter power", 1.0f);
        h.set ("drive power", 1.0f);
        h.prepare (48000.0, 256, channels);

        auto signal = makeSignal (channels, 256, [] (int c, int i) { return sine (300.0 + c, 48000.0, i, 0.8f); });
        auto longBlock = makeSignal (channels, 1000, [] (int, int i) { return sine (150.0, 48000.0, i, 0.8f); });
        juce::AudioBuffer<float> empty (channels, 0);

        allocations = 0;
        for (int index : { 0, 1, 2, 3, 1, 0 })
        {
            h.set ("os", static_cast<float> (index));
            h.set ("comp power", static_cast<float> (index % 2));
            counting = true;
            h.process (signal);
            h.process (longBlock);
            h.process (empty);
            counting = false;
        }
        EXPECT_EQ (allocations, 0) << channels << " channels";
    }
}
} // namespace
