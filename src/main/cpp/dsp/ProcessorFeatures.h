// The processor's vector instruction set, detected once at start-up (and again when the first engine
// builds the shared tables), and the floating-point mode of the detecting thread.
//
// The results are plain globals written during start-up, before any audio thread exists, and only read
// afterwards. ahInit() switches the calling thread alone to flush-to-zero: the control register is per
// thread, and the engine forces the same bits on its audio thread for every chunk.
#pragma once

#include <cstdint>

namespace engine {

// -1 insufficient, 0 SSE2, 1 SSE3, 2 SSSE3, 3 SSE4.1, 4 SSE4.2, 5 AVX.
extern int32_t ahInstructionSet;
extern bool ahHasSSE3;
extern bool ahHasSSSE3;
extern bool ahHasSSE41;
extern bool ahHasSSE42;
extern bool ahHasAVX;

// Detection and floating-point setup; true when the processor has at least SSE3. Only then is the
// calling thread's MXCSR loaded with 0x9FC0 (flush-to-zero, denormals-are-zero, all exceptions masked,
// round to nearest, status flags cleared); otherwise the register is left alone.
bool ahInit();
// The detection on a given feature mask (vecmath::CpuFeature bits), without touching the register.
bool ahInitFromFeatures(uint32_t features);
// "Detected instruction set: " and the set's name, as one line on the standard output stream.
void printCpuFeatures();
// The name printCpuFeatures() gives an instruction-set value.
char const* getInstructionSetName(int32_t instructionSet);

} // namespace engine
