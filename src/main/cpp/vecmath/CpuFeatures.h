// What the processor offers, read once with CPUID. The bit values are the engine's own constants for
// the feature mask (they are stored and compared as such, see getCpuFeatures()).
#pragma once

#include <cstdint>

namespace vecmath {

enum CpuFeature : uint32_t {
    CPU_SSE = 0x2,
    CPU_SSE2 = 0x4,
    CPU_SSE3 = 0x8,
    CPU_SSSE3 = 0x10,
    CPU_SSE41 = 0x40,
    CPU_SSE42 = 0x80,
    CPU_AVX = 0x100,
    // The operating system saves the AVX registers (XSAVE enabled and XCR0 bits 1 and 2 set).
    CPU_AVX_OS_SUPPORT = 0x200,
};

// The mask of CpuFeature bits of the processor this runs on.
uint32_t getCpuFeatures();

} // namespace vecmath
