// The audio thread must not allocate once prepared. Every allocation this thread makes while a
// block is processed is counted (AllocationCounter).
#include "../AllocationCounter.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
TEST (Realtime, TheCounterSeesEveryKindOfAllocation)
{
    // Kept in a volatile so that the compiler cannot drop an allocation it can see unused.
    [[maybe_unused]] static void* volatile sink;
    startCountingAllocations();
    juce::HeapBlock<float> heap (1000);
    sink = heap.get();
    void* plain = std::malloc (64);
    sink = plain;
    auto* object = new int (3);
    sink = object;
    const auto allocations = stopCountingAllocations().all;
    std::free (plain);
    delete object;
#if defined(__GLIBC__)
    EXPECT_EQ (allocations, 3);
#else
    EXPECT_GE (allocations, 1);
#endif
}

TEST (Realtime, ProcessingAllocatesNothingAfterPreparation)
{
    // Mono, stereo, and a host that announced one channel and sends two.
    struct Layout { int prepared; int channels; };
    for (const auto [prepared, channels] : { Layout { 1, 1 }, Layout { 2, 2 }, Layout { 1, 2 } })
    {
        ProcessorHarness h;
        h.set ("knob5", 60.0f);
        h.set ("filter power", 1.0f);
        h.set ("drive power", 1.0f);
        h.prepare (48000.0, 256, prepared);

        auto signal = makeSignal (channels, 256, [] (int c, int i) { return sine (300.0 + c, 48000.0, i, 0.8f); });
        auto longBlock = makeSignal (channels, 1000, [] (int, int i) { return sine (150.0, 48000.0, i, 0.8f); });
        auto beyondAnyPiece = makeSignal (channels, 5000, [] (int, int i) { return sine (80.0, 48000.0, i, 0.8f); });
        juce::AudioBuffer<float> empty (channels, 0);

        // Every factor, the key path switched off and on again (it restarts from silence), and
        // blocks longer than the longest piece.
        long allocations = 0;
        for (int index : { 0, 1, 2, 3, 1, 0, 3, 2 })
        {
            h.set ("os", static_cast<float> (index));
            h.set ("comp power", static_cast<float> (index % 2));
            for (float keyed : { 1.0f, 0.0f, 1.0f })
            {
                h.set ("filter power", keyed);
                startCountingAllocations();
                h.process (signal);
                h.process (longBlock);
                h.process (beyondAnyPiece);
                h.process (empty);
                allocations += stopCountingAllocations().all;
            }
        }
        EXPECT_EQ (allocations, 0) << channels << " channels, prepared for " << prepared;
    }
}

// What a host announces bounds nothing: memory is sized for pieces of a bounded length, and
// longer blocks run in such pieces.
TEST (Realtime, PreparationMemoryDoesNotGrowWithTheAnnouncedBlockSize)
{
    for (int announced : { 65536, 1 << 20, 1 << 22 })
    {
        ProcessorHarness h;
        h.set ("os", 3.0f);
        startCountingAllocations();
        EXPECT_NO_THROW (h.prepare (48000.0, announced)) << announced;
        const auto allocatedBytes = stopCountingAllocations().bytes;
        EXPECT_LT (allocatedBytes, std::size_t { 32 } << 20) << announced;

        auto signal = makeSignal (2, 10000, [] (int, int i) { return sine (100.0, 48000.0, i, 0.5f); });
        startCountingAllocations();
        EXPECT_NO_THROW (h.process (signal)) << announced;
        const auto allocations = stopCountingAllocations().all;
        EXPECT_EQ (allocations, 0) << announced;
        for (int i = 0; i < 10000; ++i)
            ASSERT_TRUE (std::isfinite (signal.getSample (0, i))) << announced;
    }
}
} // namespace
