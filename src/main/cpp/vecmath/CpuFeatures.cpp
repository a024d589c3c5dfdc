/*
 * Builds the feature mask from CPUID leaf 1 and, for AVX, from the register state the system has
 * enabled. Other architectures get 0.
 */
#include "src/main/cpp/vecmath/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vecmath {

uint32_t getCpuFeatures() {
    uint32_t mask = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return 0;
    if (edx & (1u << 25))
        mask |= CPU_SSE;
    if (edx & (1u << 26))
        mask |= CPU_SSE2;
    if (ecx & (1u << 0))
        mask |= CPU_SSE3;
    if (ecx & (1u << 9))
        mask |= CPU_SSSE3;
    if (ecx & (1u << 19))
        mask |= CPU_SSE41;
    if (ecx & (1u << 20))
        mask |= CPU_SSE42;
    if (ecx & (1u << 28))
        mask |= CPU_AVX;
    // Without this bit XGETBV raises an invalid-opcode fault.
    if (ecx & (1u << 27)) { // OSXSAVE: XGETBV may be used
        unsigned lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        // Both bits are needed: 7 passes, 3 does not. Using AVX takes this flag as well as
        // CPU_AVX.
        if ((lo & 0x6) == 0x6)
            mask |= CPU_AVX_OS_SUPPORT;
    }
#endif
    return mask;
}

} // namespace vecmath
