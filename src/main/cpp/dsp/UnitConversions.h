// Unit conversions shared by the DSP code: pitch, level, loudness weighting and decay rates. Pure
// functions, any thread.
#pragma once

namespace engine {

// base^(1 / time); 0 when time is 0.
double timeToExponentialDecayCoefficient(double time, double base);
// 69 + 12 log2(hz / 440), computed in single precision.
float hertzToSemitone(float hz);
float semitoneToHertz(float semitone);
// The A-weighting of a frequency in decibels (about 0 at 1 kHz).
double A_Weight(double hz);
double magnitudeToDecibel(double magnitude);
double decibelToMagnitude(double decibel);

} // namespace engine
