/*
 * Replaces the allocation functions so that each allocation the current thread makes while
 * counting is added to a thread-local tally of calls and requested bytes. startCountingAllocations
 * resets the tally and, on Linux, first records the executable segments of loaded .vst3 and .lv2
 * bundles. Each counted allocation then walks the call stack and is also counted as the plug-in's
 * when any frame lies in one of those segments. On glibc the malloc family forwards to the C
 * library's own entry points and operator new goes through malloc, so each new is counted once,
 * there; elsewhere operator new counts itself.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
 #include <execinfo.h>
 #include <link.h>
 #define BREVANE_FIND_PLUG_IN_CODE 1
#endif

namespace
{
// Per thread, so only allocations on the thread that called start are counted.
thread_local bool counting = false;
thread_local bool inCounter = false; // the unwinder's own allocations are not counted
thread_local AllocationCount count;

#if BREVANE_FIND_PLUG_IN_CODE
constexpr int deepestFrames = 64;

// The executable code of the loaded plug-in bundles, found before counting starts.
struct CodeRange
{
    ElfW (Addr) start, end;
};
constexpr int mostRanges = 64;
// Shared by all threads and rewritten by each start; segments beyond mostRanges are dropped.
CodeRange plugInCode[mostRanges];
int plugInCodeRanges = 0;

// Callback for dl_iterate_phdr, called once per loaded object; returning 0 lets the iteration go
// on. Only objects whose path holds a .vst3/ or .lv2/ folder are taken.
int notePlugInCode (dl_phdr_info* object, size_t, void*)
{
    if (object->dlpi_name == nullptr
        || (std::strstr (object->dlpi_name, ".vst3/") == nullptr && std::strstr (object->dlpi_name, ".lv2/") == nullptr))
        return 0;
    for (int i = 0; i < object->dlpi_phnum && plugInCodeRanges < mostRanges; ++i)
    {
        const auto& segment = object->dlpi_phdr[i];
        // Loadable executable segments only; p_vaddr is relative to the object, so dlpi_addr is
        // added to give the range in memory, end exclusive.
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
            plugInCode[plugInCodeRanges++] = { object->dlpi_addr + segment.p_vaddr, object->dlpi_addr + segment.p_vaddr + segment.p_memsz };
    }
    return 0;
}

bool isInPlugInBundle (void* address)
{
    const auto a = reinterpret_cast<ElfW (Addr)> (address);
    for (int i = 0; i < plugInCodeRanges; ++i)
        if (a >= plugInCode[i].start && a < plugInCode[i].end)
            return true;
    return false;
}

// Whether plug-in code asked for the allocation, directly or through a library it called.
bool comesFromPlugIn()
{
    void* frames[deepestFrames];
    const auto depth = backtrace (frames, deepestFrames);
    for (int i = 0; i < depth; ++i)
        if (isInPlugInBundle (frames[i]))
            return true;
    return false;
}
#endif

void countAllocation (std::size_t bytes)
{
    if (! counting || inCounter)
        return;
    // Set before the backtrace, whose own allocations re-enter malloc and would otherwise be
    // counted and recurse.
    inCounter = true;
    ++count.all;
    count.bytes += bytes;
#if BREVANE_FIND_PLUG_IN_CODE
    if (comesFromPlugIn())
        ++count.fromPlugIn;
#endif
    inCounter = false;
}
} // namespace

void startCountingAllocations()
{
#if BREVANE_FIND_PLUG_IN_CODE
    // The first backtrace loads the unwinder, which allocates.
    void* frame[1];
    // Taken before counting is switched on, so those allocations stay out of the tally.
    backtrace (frame, 1);
    plugInCodeRanges = 0;
    dl_iterate_phdr (notePlugInCode, nullptr);
#endif
    count = {};
    counting = true;
}

AllocationCount stopCountingAllocations()
{
    counting = false;
    return count;
}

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

void* calloc (size_t number, size_t size)
{
    countAllocation (number * size);
    return __libc_calloc (number, size);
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

// Memory comes from the C library's allocator, which free and delete return it to. On glibc
// the malloc above counts it.
void* operator new (std::size_t size)
{
#if ! defined(__GLIBC__)
    countAllocation (size);
#endif
    // A zero-byte request still gets one byte, so each call yields a pointer of its own; a null
    // result throws instead of returning.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
