#include "CpuFeatures.h"

#include <cstdlib>

namespace Drovak
{
namespace Cpu
{
namespace
{
bool askTheCpu()
{
#if DROVAK_AVX2_KERNELS && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (std::getenv ("DROVAK_NO_AVX2") != nullptr)
        return false;

    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}
} // namespace

bool hasAvx2()
{
    static const bool has = askTheCpu();
    return has;
}

namespace
{
// Asked while the library loads, so that no audio thread is the first to ask (and waits on
// the guard of the answer's first initialisation).
[[maybe_unused]] const bool askedWhileLoading = hasAvx2();
} // namespace
} // namespace Cpu
} // namespace Drovak
