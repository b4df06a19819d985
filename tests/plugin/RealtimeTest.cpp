// The audio thread must not allocate once prepared. Every allocation this thread makes while a
// block is processed is counted: operator new and, on glibc, malloc and its relatives too,
// which JUCE's HeapBlock and AudioBuffer use directly.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local std::size_t allocatedBytes = 0;

void countAllocation (std::size_t bytes)
{
    if (counting)
    {
        ++allocations;
        allocatedBytes += bytes;
    }
}
} // namespace

#if defined(__GLIBC__)
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size)
{
    countAllocation (size);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation (count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    countAllocation (size);
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    countAllocation (size);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    countAllocation (size);
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation (size);
    return __libc_memalign (alignment, size);
}
}
#endif

void* operator new (std::size_t size)
{
#if ! defined(__GLIBC__)
    countAllocation (size); // on glibc the malloc below counts it
#endif
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
TEST (Realtime, TheCounterSeesEveryKindOfAllocation)
{
    // Kept in a volatile so that the compiler cannot drop an allocation it can see unused.
    [[maybe_unused]] static void* volatile sink;
    allocations = 0;
    counting = true;
    juce::HeapBlock<float> heap (1000);
    sink = heap.get();
    void* plain = std::malloc (64);
    sink = plain;
    auto* object = new int (3);
    sink = object;
    counting = false;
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
    for (int channels : { 1, 2 })
    {
        ProcessorHarness h;
        h.set ("knob5", 60.0f);
        h.set ("filter power", 1.0f);
        h.set ("drive power", 1.0f);
        h.prepare (48000.0, 256, channels);

        auto signal = makeSignal (channels, 256, [] (int c, int i) { return sine (300.0 + c, 48000.0, i, 0.8f); });
        auto longBlock = makeSignal (channels, 1000, [] (int, int i) { return sine (150.0, 48000.0, i, 0.8f); });
        auto beyondAnyPiece = makeSignal (channels, 5000, [] (int, int i) { return sine (80.0, 48000.0, i, 0.8f); });
        juce::AudioBuffer<float> empty (channels, 0);

        // Every factor, the key path switched off and on again (it restarts from silence), and
        // blocks longer than the longest piece.
        allocations = 0;
        for (int index : { 0, 1, 2, 3, 1, 0, 3, 2 })
        {
            h.set ("os", static_cast<float> (index));
            h.set ("comp power", static_cast<float> (index % 2));
            for (float keyed : { 1.0f, 0.0f, 1.0f })
            {
                h.set ("filter power", keyed);
                counting = true;
                h.process (signal);
                h.process (longBlock);
                h.process (beyondAnyPiece);
                h.process (empty);
                counting = false;
            }
        }
        EXPECT_EQ (allocations, 0) << channels << " channels";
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
        allocatedBytes = 0;
        counting = true;
        EXPECT_NO_THROW (h.prepare (48000.0, announced)) << announced;
        counting = false;
        EXPECT_LT (allocatedBytes, std::size_t { 32 } << 20) << announced;

        auto signal = makeSignal (2, 10000, [] (int, int i) { return sine (100.0, 48000.0, i, 0.5f); });
        allocations = 0;
        counting = true;
        EXPECT_NO_THROW (h.process (signal)) << announced;
        counting = false;
        EXPECT_EQ (allocations, 0) << announced;
        for (int i = 0; i < 10000; ++i)
            ASSERT_TRUE (std::isfinite (signal.getSample (0, i))) << announced;
    }
}
} // namespace
