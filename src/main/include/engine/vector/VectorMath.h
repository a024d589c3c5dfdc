// Vector maths on plain float arrays and on one-channel audio buffer views: the per-chunk vocabulary of
// the processors for everything that is not a whole-buffer operation.
//
// Unless a function says otherwise: arrays are 16-byte aligned and the count is rounded up to a multiple
// of 8 (the engine's arrays and audio buffers have room for that). "Exact count" functions touch exactly
// `count` values; "blocks of 4" ones round to a multiple of 4; *_unaligned ones take any source address.
// The count is the last argument. Reentrant and stateless, no allocation; only ceil and floor change the
// calling thread's SSE rounding mode, for the length of the call.
//
// Buffer views: a compressed reader supplies its constant to every block; when every input is compressed
// the result is a compressed constant too (divisions then divide exactly); otherwise the writer's buffer
// becomes full. A writer made from a compressed buffer contributes its old constant (compressedValue).
#pragma once

#include "src/main/cpp/dsp/AudioBuffer.h"

#include <cstdint>

namespace engine {

// --- Arrays: arithmetic. In place: the last array is operand and destination. ---
void add(float const* src, float* dst, int count);               // dst + src
void add(float const* a, float const* b, float* dst, int count); // a + b
void addc(float x, float* dst, int count);                       // dst + x
void addc(float const* src, float x, float* dst, int count);     // src + x
void sub(float const* src, float* dst, int count);               // dst - src
void sub(float const* a, float const* b, float* dst, int count); // a - b
void subc(float x, float* dst, int count);                       // dst - x
void subc(float const* src, float x, float* dst, int count);     // src - x
void mul(float const* src, float* dst, int count);
void mul(float const* a, float const* b, float* dst, int count);
void mulc(float x, float* dst, int count);
void mulc(float const* src, float x, float* dst, int count);
void div(float const* src, float* dst, int count);               // dst / src
void div(float const* a, float const* b, float* dst, int count); // a / b
void divc(float x, float* dst, int count);                       // dst / x
void divc(float const* src, float x, float* dst, int count);     // src / x
void max(float const* src, float* dst, int count);
void max(float const* a, float const* b, float* dst, int count);
void min(float const* src, float* dst, int count);
void min(float const* a, float const* b, float* dst, int count);
void maxc(float x, float* dst, int count);
void maxc(float const* src, float x, float* dst, int count);
void minc(float x, float* dst, int count);
void minc(float const* src, float x, float* dst, int count);
void madd(float const* a, float const* b, float* dst, int count); // dst + a * b
void maddc(float const* src, float x, float* dst, int count);     // dst + src * x
void square(float* dst, int count);
void square(float const* src, float* dst, int count);
void sqrt(float* dst, int count);
void sqrt(float const* src, float* dst, int count);
void rcpsqrt(float* dst, int count);
void rcpsqrt(float const* src, float* dst, int count);
void rcp(float* dst, int count);
void rcp(float const* src, float* dst, int count);
void limitRange(float* dst, float low, float high, int count);
void limitRange(float const* src, float* dst, float low, float high, int count);
void abs(float* dst, int count);
void abs(float const* src, float* dst, int count);

// --- Copies and fills ---
void cpy(float const* src, float* dst, int count);
void cpy_unaligned(float const* src, float* dst, int count);
void init_block(float x, float* dst, int count);
void zero_block(float* dst, int count); // exact count

// --- Rounding through 32-bit integers (magnitudes of 2^31 and more give -2^31) ---
void round(float* dst, int count);
void round(float const* src, float* dst, int count);
void trunc(float* dst, int count);
void trunc(float const* src, float* dst, int count);
void ceil(float* dst, int count);
void ceil(float const* src, float* dst, int count);
void floor(float* dst, int count);
void floor(float const* src, float* dst, int count);
void modf(float const* src, float* fraction, int32_t* integers, int count);

// --- Fast approximations (blocks of 4) ---
void pow2Approx(float const* src, float* dst, int count);
void log2Approx(float const* src, float* dst, int count);
void tanhApprox7(float* dst, int count);
float tanhApprox7(float x);
void soft_clip(float* dst, int count);

// --- Unaligned sources ---
void add_scalar(float const* src, float* dst, int count);    // exact count
void add_unaligned(float const* src, float* dst, int count); // blocks of 4

// dst[i] = src[count - 1 - i]; src == dst reverses in place. Any alignment, exact count.
void reverseMergeBuffer(float const* src, float* dst, int count);

// A hook for range checks in debugging builds of processors; checks nothing.
inline void assertRange(float const*, int, float, float) {}

// --- Reductions (exact count) ---
float sum(float const* src, int count);
float sumabs(float const* src, int count);
float max(float const* src, int count);
float min(float const* src, int count);
float maxabs(float const* src, int count);
float minabs(float const* src, int count);
float rms(float const* src, int count);
float sumabs_unaligned(float const* src, int count);
float rms_unaligned(float const* src, int count);
float max_unaligned(float const* src, int count);

// --- Transcendental functions: about 24, 21 and 11 correct bits (any alignment, exact count) ---
void log10A24(float const* src, float* dst, int count);
void log10A21(float const* src, float* dst, int count);
void log10A11(float const* src, float* dst, int count);
void lnA24(float const* src, float* dst, int count);
void lnA21(float const* src, float* dst, int count);
void lnA11(float const* src, float* dst, int count);
void expA24(float const* src, float* dst, int count);
void expA21(float const* src, float* dst, int count);
// There is no 11-bit exponential: callers that ask for one get the 21-bit one.
inline void expA11(float const* src, float* dst, int count) {
    expA21(src, dst, count);
}
void tanhA24(float const* src, float* dst, int count);
void tanhA21(float const* src, float* dst, int count);
void tanhA11(float const* src, float* dst, int count);
void sinhA24(float const* src, float* dst, int count);
void sinhA21(float const* src, float* dst, int count);
void sinhA11(float const* src, float* dst, int count);
void coshA24(float const* src, float* dst, int count);
void coshA21(float const* src, float* dst, int count);
void coshA11(float const* src, float* dst, int count);
void atanA24(float const* src, float* dst, int count);
void atanA21(float const* src, float* dst, int count);
void atanA11(float const* src, float* dst, int count);
void tanA24(float const* src, float* dst, int count);
void tanA21(float const* src, float* dst, int count);
void tanA11(float const* src, float* dst, int count);
void sinA24(float const* src, float* dst, int count);
void sinA21(float const* src, float* dst, int count);
void sinA11(float const* src, float* dst, int count);
void cosA24(float const* src, float* dst, int count);
void cosA21(float const* src, float* dst, int count);
void cosA11(float const* src, float* dst, int count);

// --- One-channel buffer views (blocks of 8) ---
void add(AudioBufferReader r, AudioBufferWriter w, int count);
void add(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count);
void addc(float x, AudioBufferWriter w, int count);
void addc(AudioBufferReader r, float x, AudioBufferWriter w, int count);
void sub(AudioBufferReader r, AudioBufferWriter w, int count);                      // w - r
void sub(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count); // a - b
void subc(AudioBufferWriter w, float x, int count);                                 // w - x
void subc(float x, AudioBufferWriter w, int count);                                 // x - w
void subc(AudioBufferReader r, float x, AudioBufferWriter w, int count);            // r - x
void subc(float x, AudioBufferReader r, AudioBufferWriter w, int count);            // x - r
void mul(AudioBufferReader r, AudioBufferWriter w, int count);
void mul(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count);
void mulc(float x, AudioBufferWriter w, int count);
void mulc(AudioBufferReader r, float x, AudioBufferWriter w, int count);
void div(AudioBufferReader r, AudioBufferWriter w, int count);                      // w / r
void div(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count); // a / b
void divc(float x, AudioBufferWriter w, int count);                                 // x / w
void divc(AudioBufferReader r, float x, AudioBufferWriter w, int count);            // r / x
void max(AudioBufferReader r, AudioBufferWriter w, int count);
void max(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count);
void min(AudioBufferReader r, AudioBufferWriter w, int count);
void min(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, int count);
void maxc(float x, AudioBufferWriter w, int count);
void maxc(AudioBufferReader r, float x, AudioBufferWriter w, int count);
void minc(float x, AudioBufferWriter w, int count);
void minc(AudioBufferReader r, float x, AudioBufferWriter w, int count);
void madd(AudioBufferReader a, AudioBufferReader b, AudioBufferWriter w, uint32_t count); // w + a * b
void square(AudioBufferWriter w, int count);
void square(AudioBufferReader r, AudioBufferWriter w, int count);
void sqrt(AudioBufferWriter w, int count);
void sqrt(AudioBufferReader r, AudioBufferWriter w, int count);
void rcpsqrt(AudioBufferWriter w, int count);
void rcpsqrt(AudioBufferReader r, AudioBufferWriter w, int count);
void rcp(AudioBufferWriter w, int count);
void rcp(AudioBufferReader r, AudioBufferWriter w, int count);
void limitRange(AudioBufferWriter w, float low, float high, int count);
void limitRange(AudioBufferReader r, AudioBufferWriter w, float low, float high, int count);
void cpy(AudioBufferReader r, AudioBufferWriter w, int count);

} // namespace engine
