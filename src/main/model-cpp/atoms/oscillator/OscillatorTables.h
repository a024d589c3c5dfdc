// The classic oscillator's fixed tables: the band-limited step (a 12-tap windowed sinc at 256 fractional
// positions, with per-step increments so that a reader can interpolate between rows at 1/65,536) and the
// semitone-to-ratio tables. Built once before main, on the only thread; read-only afterwards, from any
// thread (the audio thread reads them without locks).
#pragma once

namespace mvr::common_atoms {

inline constexpr int OSC_SINC_ROWS = 257;
inline constexpr int OSC_SINC_TAPS = 12;
// Floats 0-11: the taps of row j (position j / 256); floats 12-23: the step to row j + 1 (0 in row 256).
inline constexpr int OSC_SINC_ROW_FLOATS = 24;
inline constexpr int OSC_PITCH_ENTRIES = 512;
// Entry i of the pitch tables stands for i - 256 semitones.
inline constexpr int OSC_PITCH_ZERO = 256;

extern float osc_sinc_table[OSC_SINC_ROWS][OSC_SINC_ROW_FLOATS];
// 2^((i - 256) / 12) and its reciprocal.
extern float osc_pitch_table[OSC_PITCH_ENTRIES];
extern float osc_pitch_inv_table[OSC_PITCH_ENTRIES];

} // namespace mvr::common_atoms
