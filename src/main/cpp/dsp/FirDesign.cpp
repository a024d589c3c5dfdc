#include "src/main/cpp/dsp/FirDesign.h"

#include <cmath>

namespace engine {

namespace {

constexpr double PI = 3.14159265358979323846;

// The sinc term of tap i for the normalised cutoff f. The tap offset is taken in floats so that an even
// length is centred between its two middle taps.
float sincTerm(unsigned i, unsigned n, float f) {
    float const t = (float(i) + (1.0f - float(n)) / 2.0f) * f;
    if (t == 0.0f)
        return f;
    double const x = PI * double(t);
    return float(std::sin(x) / x) * f;
}

} // namespace

void firCoeffLowPass(float* h, unsigned n, float fc, float fs) {
    float const f = fc / fs;
    for (unsigned i = 0; i < n; ++i)
        h[i] = sincTerm(i, n, f);
}

void firCoeffHighPass(float* h, unsigned n, float fc, float fs) {
    float const f = fc / fs;
    for (unsigned i = 0; i < n; ++i)
        h[i] = -sincTerm(i, n, f);
    if (n > 0)
        h[n / 2] += 1.0f;
}

void firCoeffBandPass(float* h, unsigned n, float fLow, float fHigh, float fs) {
    float const low = fLow / fs, high = fHigh / fs;
    for (unsigned i = 0; i < n; ++i)
        h[i] = sincTerm(i, n, high) - sincTerm(i, n, low);
}

double hann(int i, int n) {
    return 0.5 * (1.0 - std::cos(2.0 * PI * i / n));
}

double hamming(int i, int n) {
    return 0.54 - 0.46 * std::cos(2.0 * PI * i / n);
}

double nutall(double x, int n) {
    double const xc = x - double(n / 2);
    return 0.355768 - 0.487396 * std::cos(2.0 * PI * xc / n) + 0.144232 * std::cos(4.0 * PI * xc / n) -
           0.012604 * std::cos(6.0 * PI * xc / n);
}

double symmetricBlackman(double x, int n) {
    double const xc = x - double(n / 2);
    return 0.42659 - 0.49656 * std::cos(2.0 * PI * xc / n) + 0.076849 * std::cos(4.0 * PI * xc / n);
}

} // namespace engine
