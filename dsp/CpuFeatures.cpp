#include "CpuFeatures.h"

namespace Drovak
{
namespace Cpu
{
namespace
{
bool askTheCpu()
{
#if DROVAK_AVX2_KERNELS && (defined(__GNUC__) || defined(__clang__))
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
} // namespace Cpu
} // namespace Drovak
