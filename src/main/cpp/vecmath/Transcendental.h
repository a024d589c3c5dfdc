// Transcendental functions over float arrays at three accuracy classes.
//
// Bits24 is full single precision (the C library's float functions, within about one unit in the last
// place). Bits21 and Bits11 run four lanes at a time with polynomial kernels (relative error below
// 2^-21 over the normal range); Bits11 takes the same kernels, which more than meet it. Arguments
// outside the kernels' reduced ranges (|x| above 8192 for the trigonometric functions) take the C
// library's path lane by lane. Special values follow the C library: NaN stays NaN, ln of 0 is -inf,
// ln of a negative number NaN, exp overflows to +inf and underflows to 0.
//
// No alignment is required; src and dst may be the same array. Reentrant, no state, no allocation.
#pragma once

namespace vecmath {

enum class Accuracy { Bits11, Bits21, Bits24 };

void exp(float const* src, float* dst, int count, Accuracy accuracy);
void ln(float const* src, float* dst, int count, Accuracy accuracy);
void log10(float const* src, float* dst, int count, Accuracy accuracy);
void sin(float const* src, float* dst, int count, Accuracy accuracy);
void cos(float const* src, float* dst, int count, Accuracy accuracy);
void tan(float const* src, float* dst, int count, Accuracy accuracy);
void atan(float const* src, float* dst, int count, Accuracy accuracy);
void sinh(float const* src, float* dst, int count, Accuracy accuracy);
void cosh(float const* src, float* dst, int count, Accuracy accuracy);
void tanh(float const* src, float* dst, int count, Accuracy accuracy);
// Cube root, full single precision.
void cbrt(float const* src, float* dst, int count);

} // namespace vecmath
