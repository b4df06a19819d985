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

void countAllocation()
{
    if (counting)
        ++allocations;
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
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    countAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}
}
#endif

void* operator new (std::size_t size)
{
#if ! defined(__GLIBC__)
    countAllocation(); // on glibc the malloc below counts it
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
    static void* volatile sink;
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
