/*
 * Turns a CPU feature mask into a set of flags and one level, then sets the floating-point mode of
 * the calling thread. ahInit() passes the detected mask to ahInitFromFeatures() and loads the
 * control register only if that succeeds. The level starts at -1, so printCpuFeatures() reports
 * "Insufficient" until detection has run.
 */
#include "src/main/cpp/dsp/ProcessorFeatures.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/vecmath/CpuFeatures.h"

#include <xmmintrin.h>

namespace engine {

int32_t ahInstructionSet = -1;
bool ahHasSSE3 = false;
bool ahHasSSSE3 = false;
bool ahHasSSE41 = false;
bool ahHasSSE42 = false;
bool ahHasAVX = false;

bool ahInitFromFeatures(uint32_t features) {
    uint32_t const required = vecmath::CPU_SSE | vecmath::CPU_SSE2 | vecmath::CPU_SSE3;
    // All required bits must be present. On failure only the level is reset; the flags keep their
    // earlier values.
    if ((features & required) != required) {
        ahInstructionSet = -1;
        return false;
    }
    // AVX needs the operating system to save the wider registers as well, so both bits must be
    // set.
    uint32_t const avx = vecmath::CPU_AVX | vecmath::CPU_AVX_OS_SUPPORT;
    ahHasAVX = (features & avx) == avx;
    ahHasSSE3 = (features & vecmath::CPU_SSE3) != 0;
    ahHasSSSE3 = (features & vecmath::CPU_SSSE3) != 0;
    ahHasSSE41 = (features & vecmath::CPU_SSE41) != 0;
    ahHasSSE42 = (features & vecmath::CPU_SSE42) != 0;
    // Tested from the highest level down, so the first match is the best one.
    if (ahHasAVX)
        ahInstructionSet = 5;
    else if (ahHasSSE42)
        ahInstructionSet = 4;
    else if (ahHasSSE41)
        ahInstructionSet = 3;
    else if (ahHasSSSE3)
        ahInstructionSet = 2;
    else if (ahHasSSE3)
        ahInstructionSet = 1;
    else
        ahInstructionSet = 0;
    return true;
}

bool ahInit() {
    // Our own vector layer needs no dispatcher set-up: it reads the features where it chooses kernels.
    if (!ahInitFromFeatures(vecmath::getCpuFeatures()))
        return false;
    // Replaces the whole register instead of merging bits.
    _mm_setcsr(0x9FC0);
    return true;
}

char const* getInstructionSetName(int32_t instructionSet) {
    switch (instructionSet) {
    case -1:
        return "Insufficient";
    case 0:
        return "SSE2 (Insufficient)";
    case 1:
        return "SSE3";
    case 2:
        return "SSSE3";
    case 3:
        return "SSE4.1";
    case 4:
        return "SSE4.2";
    case 5:
        return "AVX";
    default:
        return "Unknown (Insufficient)";
    }
}

void printCpuFeatures() {
    base::core::StringBuilder line("Detected instruction set: ");
    line.append(getInstructionSetName(ahInstructionSet));
    base::core::getOut()->writeLine(line);
}

} // namespace engine
