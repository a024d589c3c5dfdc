// FIR prototypes (unwindowed sinc designs) and the window functions that callers multiply them by.
// Plain computation, any thread.
#pragma once

namespace engine {

// Each fills h[0..n): a sinc of cutoff fc / fs centred on tap (n - 1) / 2.
void firCoeffLowPass(float* h, unsigned n, float fc, float fs);
// The negated low-pass with 1 added to tap n / 2.
void firCoeffHighPass(float* h, unsigned n, float fc, float fs);
// The low-pass at fHigh minus the low-pass at fLow.
void firCoeffBandPass(float* h, unsigned n, float fLow, float fHigh, float fs);

// Periodic windows of length n at index i.
double hann(int i, int n);
double hamming(int i, int n);
// Windows measured from their centre: 1 at x = 0, 0 at x = n / 2 (nutall) or about 0 (blackman).
double nutall(double x, int n);
double symmetricBlackman(double x, int n);

} // namespace engine
