// Normalised second-order filter coefficients: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2),
// stored as a1, a2, b0, b1, b2 (already divided by a0). Every design is evaluated in double precision
// and converted to the sample type when stored. omega is in radians per sample; gains are linear
// amplitude ratios; q is the quality parameter. Plain computation: no allocation, any thread.
#pragma once

namespace engine {

template <typename T>
class BiquadCoeff {
public:
    BiquadCoeff() = default;

    static double hzToOmega(double hz, double sampleRate);

    BiquadCoeff& fromCoefficients(double a0, double a1, double a2, double b0, double b1, double b2);
    void get(T& a1, T& a2, T& b0, T& b1, T& b2) const {
        a1 = mA1;
        a2 = mA2;
        b0 = mB0;
        b1 = mB1;
        b2 = mB2;
    }
    T a1() const { return mA1; }
    T a2() const { return mA2; }
    T b0() const { return mB0; }
    T b1() const { return mB1; }
    T b2() const { return mB2; }

    // The cookbook designs.
    BiquadCoeff& calcLowpass(double omega, double q);
    BiquadCoeff& calcHighpass(double omega, double q);
    BiquadCoeff& calcBandpass(double omega, double q);
    BiquadCoeff& calcAllpass(double omega, double q);
    BiquadCoeff& calcNotch(double omega, double q);
    BiquadCoeff& calcPeak(double omega, double gain, double q);
    BiquadCoeff& calcPeakBypass();
    BiquadCoeff& calcLoShelf(double omega, double gain, double q);
    BiquadCoeff& calcHiShelf(double omega, double gain, double q);
    // The parametric design after Orfanidis: peak gain g, band-edge gain gB, reference gain g0,
    // bandwidth in octaves.
    BiquadCoeff& calcOrphanidis(double omega, double g, double gB, double g0, double bandwidth);
    BiquadCoeff& calcNotchOrphanidis(double omega, double q);
    BiquadCoeff& calcPeakOrphanidis(double omega, double g, double q);

private:
    BiquadCoeff& store(double a1, double a2, double b0, double b1, double b2);
    BiquadCoeff& passThrough() { return store(0, 0, 1, 0, 0); }

    T mA1 = 0, mA2 = 0, mB0 = 0, mB1 = 0, mB2 = 0;
};

extern template class BiquadCoeff<float>;
extern template class BiquadCoeff<double>;

} // namespace engine
