/*
 * Computes the five coefficients of a second-order filter from an angle, a gain and a quality or
 * bandwidth value. The cookbook designs work out six raw coefficients and hand them to
 * fromCoefficients, which divides by a0 and passes the result to store. calcOrphanidis divides by
 * its own denominator and calls store directly. Each design overwrites all five members, so
 * nothing carries over from an earlier one, and returns the object for chaining.
 */
#include "src/main/cpp/dsp/BiquadCoeff.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double PI = 3.14159265358979323846;

// alpha of the band-pass, notch, all-pass and shelf designs: (sin w / 2) / (q sin w / w), which is
// w / (2q); the quotient form divides 0 by 0 at w = 0, so the reduced form is evaluated.
double bandwidthAlpha(double omega, double q) {
    return omega / (2.0 * q);
}

} // namespace

// 12000 Hz at a sample rate of 48000 gives PI / 2; half the sample rate gives PI, the limit the
// designs test against.
template <typename T>
double BiquadCoeff<T>::hzToOmega(double hz, double sampleRate) {
    return hz * 2.0 * PI / sampleRate;
}

template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::store(double a1, double a2, double b0, double b1, double b2) {
    mA1 = T(a1);
    mA2 = T(a2);
    mB0 = T(b0);
    mB1 = T(b1);
    mB2 = T(b2);
    return *this;
}

template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::fromCoefficients(double a0, double a1, double a2, double b0, double b1, double b2) {
    double const k = 1.0 / a0;
    return store(a1 * k, a2 * k, b0 * k, b1 * k, b2 * k);
}

template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcLowpass(double omega, double q) {
    if (omega > PI)
        return passThrough();
    double const s = std::sin(omega), c = std::cos(omega);
    double const alpha = s / (2.0 * q);
    return fromCoefficients(1 + alpha, -2 * c, 1 - alpha, (1 - c) / 2, 1 - c, (1 - c) / 2);
}

template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcHighpass(double omega, double q) {
    // A high-pass whose cutoff lies above Nyquist leaves nothing to pass, so the output is
    // silence, where the low-pass passes everything.
    if (omega > PI)
        return store(0, 0, 0, 0, 0);
    double const s = std::sin(omega), c = std::cos(omega);
    double const alpha = s / (2.0 * q);
    return fromCoefficients(1 + alpha, -2 * c, 1 - alpha, (1 + c) / 2, -(1 + c), (1 + c) / 2);
}

template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcBandpass(double omega, double q) {
    omega = std::min(omega, PI);
    double const c = std::cos(omega);
    double const alpha = bandwidthAlpha(omega, q);
    return fromCoefficients(1 + alpha, -2 * c, 1 - alpha, alpha, 0, -alpha);
}

// The numerator is the denominator in reverse order, which keeps the magnitude at 1 for every
// frequency and changes only the phase.
template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcAllpass(double omega, double q) {
    if (omega < 0 || omega > PI)
        return passThrough();
    double const c = std::cos(omega);
    double const alpha = bandwidthAlpha(omega, q);
    return fromCoefficients(1 + alpha, -2 * c, 1 - alpha, 1 - alpha, -2 * c, 1 + alpha);
}

template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcNotch(double omega, double q) {
    double const c = std::cos(omega);
    double const alpha = bandwidthAlpha(omega, q);
    return fromCoefficients(1 + alpha, -2 * c, 1 - alpha, 1, -2 * c, 1);
}

// The root of the gain is split between numerator and denominator: at omega the response is (alpha
// * a) / (alpha / a) = a * a. A gain of 4 gives a = 2 and a peak of 4. The gain must be above 0,
// as a is a divisor.
template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcPeak(double omega, double gain, double q) {
    omega = std::min(omega, PI);
    double const s = std::sin(omega), c = std::cos(omega);
    double const alpha = s / (2.0 * q);
    double const a = std::sqrt(gain);
    return fromCoefficients(1 + alpha / a, -2 * c, 1 - alpha / a, 1 + alpha * a, -2 * c, 1 - alpha * a);
}

template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcPeakBypass() {
    return passThrough();
}

// The response is a * a = gain at DC and 1 at Nyquist; a gain of 1 makes numerator and denominator
// equal.
template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcLoShelf(double omega, double gain, double q) {
    omega = std::min(omega, PI);
    double const c = std::cos(omega);
    double const alpha = bandwidthAlpha(omega, q);
    double const a = std::sqrt(gain);
    double const ra = std::sqrt(std::sqrt(gain));
    double const b0 = a * ((a + 1) - (a - 1) * c + 2 * ra * alpha);
    double const b1 = 2 * a * ((a - 1) - (a + 1) * c);
    double const b2 = a * ((a + 1) - (a - 1) * c - 2 * ra * alpha);
    double const a0 = (a + 1) + (a - 1) * c + 2 * ra * alpha;
    double const a1 = -2 * ((a - 1) + (a + 1) * c);
    double const a2 = (a + 1) + (a - 1) * c - 2 * ra * alpha;
    return fromCoefficients(a0, a1, a2, b0, b1, b2);
}

// Mirrors calcLoShelf by flipping the sign of the cosine terms, so the gain applies at Nyquist and
// DC stays at 1.
template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcHiShelf(double omega, double gain, double q) {
    omega = std::min(omega, PI);
    double const c = std::cos(omega);
    double const alpha = bandwidthAlpha(omega, q);
    double const a = std::sqrt(gain);
    double const ra = std::sqrt(std::sqrt(gain));
    double const b0 = a * ((a + 1) + (a - 1) * c + 2 * ra * alpha);
    double const b1 = -2 * a * ((a - 1) + (a + 1) * c);
    double const b2 = a * ((a + 1) + (a - 1) * c - 2 * ra * alpha);
    double const a0 = (a + 1) - (a - 1) * c + 2 * ra * alpha;
    double const a1 = 2 * ((a - 1) - (a + 1) * c);
    double const a2 = (a + 1) - (a - 1) * c - 2 * ra * alpha;
    return fromCoefficients(a0, a1, a2, b0, b1, b2);
}

template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcOrphanidis(double omega0, double g, double gB, double g0, double bandwidth) {
    // With g equal to g0 the gain differences below would be 0 and end up as divisors.
    if (std::fabs(g - g0) <= 1e-5)
        return passThrough();
    double const pi2 = PI * PI;
    // The distance between the band edges around omega0: one octave gives about 0.7071 * omega0,
    // the span from omega0 / sqrt(2) to omega0 * sqrt(2).
    double const dw = 2.0 * omega0 * std::sinh(bandwidth * 0.34657359027997264);
    double const gg = g * g, gB2 = gB * gB, g02 = g0 * g0;
    double const divisor = std::fabs(gg - gB2); // from the g passed in, also past the Nyquist angle
    double const f = std::fabs(gB2 - g02) / divisor;
    double const w2pi = (omega0 * omega0 - pi2) * (omega0 * omega0 - pi2);
    // The squared gain at Nyquist, a weighted mean of gg and g02. It moves towards gg as omega0
    // nears PI, where w2pi becomes 0.
    double const g12 = (f * pi2 * gg * dw * dw + g02 * w2pi) / (f * pi2 * dw * dw + w2pi);
    double const g1 = std::sqrt(g12);

    double g2 = gg;
    double tan2;
    if (omega0 > PI) {
        // Past Nyquist the peak is placed just below PI, where the half-angle tangent is still
        // finite, with a gain slightly under g1 so that gg1 does not become 0.
        g2 = (0.9999 * g1) * (0.9999 * g1);
        omega0 = 3.141582653589793;
        tan2 = 39999999997.82952;
    } else {
        double const t = std::tan(omega0 / 2);
        tan2 = t * t;
    }
    double const gg1 = g2 - g12, gg0 = g2 - g02;
    double const w2 = std::sqrt(std::fabs(gg1) / std::fabs(gg0)) * tan2;

    // omega0 * u is the lower band edge and 2 * phi the upper one, so delta is the bandwidth after
    // the tangent mapping.
    double const u = double(std::pow(2.0f, float(-bandwidth / 2)));
    double const gB0 = std::fabs(gB2 - g02), gB1 = std::fabs(gB2 - g12);
    double const phi =
        std::atan(tan2 * std::sqrt((std::fabs(gg1) / std::fabs(gg0)) * (gB0 / gB1)) / std::tan(omega0 * u / 2));
    double const delta = std::fabs(2 * phi - omega0 * u);
    double const dww = (1 + std::sqrt(gB0 / gB1) * w2) * std::tan(delta / 2);

    double const c = dww * dww * gB1 - 2 * w2 * (std::fabs(gB2 - g0 * g1) - std::sqrt(gB0 * gB1));
    double const d = 2 * w2 * (std::fabs(g2 - g0 * g1) - std::sqrt(std::fabs(gg0) * std::fabs(gg1)));
    double const a = std::sqrt((c + d) / divisor);
    double const b = std::sqrt((g2 * c + gB2 * d) / divisor);
    double const den = 1 + w2 + a;
    // These are already divided by den, so fromCoefficients is not needed. The response works out
    // to g0 at DC and g1 at Nyquist.
    return store(-2 * (1 - w2) / den, (1 + w2 - a) / den, (g1 + g0 * w2 + b) / den, -2 * (g1 - g0 * w2) / den,
                 (g1 + g0 * w2 - b) / den);
}

// The band-edge gain is fixed at 0.5 because the square root used for peaks would give 0 here,
// equal to g, and make the divisor 0.
template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcNotchOrphanidis(double omega, double q) {
    return calcOrphanidis(omega, 0, 0.5, 1, 1 / q);
}

template <typename T>
BiquadCoeff<T>& BiquadCoeff<T>::calcPeakOrphanidis(double omega, double g, double q) {
    return calcOrphanidis(omega, g, std::sqrt(g), 1, 1 / q);
}

// The member definitions live in this source file, so other files can link only against the types
// instantiated here.
template class BiquadCoeff<float>;
template class BiquadCoeff<double>;

} // namespace engine
