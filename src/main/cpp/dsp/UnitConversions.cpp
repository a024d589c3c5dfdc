/*
 * Converts between time and decay factor, frequency and semitone, and magnitude and decibel, and
 * weights frequencies by loudness, in closed form and without state.
 */
#include "src/main/cpp/dsp/UnitConversions.h"

#include <cmath>

namespace engine {

double timeToExponentialDecayCoefficient(double time, double base) {
    if (time == 0)
        return 0;
    return std::pow(base, 1.0 / time);
}

float hertzToSemitone(float hz) {
    // The factors are 1 / 440 and 12 / ln 2, so 880 Hz gives 12 + 69 = 81.
    return std::log(hz * 0.0022727272f) * 17.31234f + 69.0f;
}

float semitoneToHertz(float semitone) {
    return std::exp2((semitone - 69.0f) * 0.083333336f) * 440.0f;
}

double A_Weight(double hz) {
    // Poles at 20.6, 107.7, 737.9 and 12194 Hz, squared; +2 dB puts 1 kHz at about 0 dB.
    double const x = hz * hz;
    double const numerator = 1.4884e8 * x * x;
    double const denominator = (x + 1.4884e8) * (x + 400.0) * std::sqrt((x + 11599.29) * (x + 544496.41));
    // At 0 Hz the ratio is 0 and the result is minus infinity.
    return 20.0 * std::log10(numerator / denominator) + 2.0;
}

double magnitudeToDecibel(double magnitude) {
    return 20.0 * std::log10(magnitude);
}

double decibelToMagnitude(double decibel) {
    return std::pow(10.0, 0.05 * decibel);
}

} // namespace engine
