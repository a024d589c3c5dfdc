#include "src/main/model-cpp/atoms/oscillator/OscillatorTables.h"

#include "base/core/ProcessStart.h"

#include <cmath>

namespace mvr::common_atoms {

alignas(16) float osc_sinc_table[OSC_SINC_ROWS][OSC_SINC_ROW_FLOATS];
alignas(16) float osc_pitch_table[OSC_PITCH_ENTRIES];
alignas(16) float osc_pitch_inv_table[OSC_PITCH_ENTRIES];

namespace {

constexpr double PI = 3.141592653589793;

void buildSincTable() {
    // The cutoff is a float on purpose: the taps are scaled by 0.9100000262260437, not by 0.91.
    double const cutoff = double(0.91f);
    for (int j = 0; j < OSC_SINC_ROWS; ++j) {
        double const fraction = j / 256.0;
        for (int k = 0; k < OSC_SINC_TAPS; ++k) {
            double const u = fraction - 1 - k; // 0 at one edge of the 12-point Blackman window, -12 at the other
            double const w = 0.42 - 0.5 * std::cos(PI * u / 6) + 0.08 * std::cos(PI * u / 3);
            double const y = cutoff * (5 + fraction - k);
            double const tap = y == 0 ? cutoff * w : cutoff * w * std::sin(PI * y) / (PI * y);
            osc_sinc_table[j][k] = float(tap);
        }
    }
    float const step = 1.0f / 65536;
    for (int j = 0; j < OSC_SINC_ROWS; ++j)
        for (int k = 0; k < OSC_SINC_TAPS; ++k)
            osc_sinc_table[j][OSC_SINC_TAPS + k] =
                j + 1 < OSC_SINC_ROWS ? (osc_sinc_table[j + 1][k] - osc_sinc_table[j][k]) * step : 0.0f;
}

void buildPitchTables() {
    // In single precision, with the float nearest 1/12, as the oscillator's own arithmetic is.
    for (int i = 0; i < OSC_PITCH_ENTRIES; ++i) {
        osc_pitch_table[i] = std::pow(2.0f, float(i - OSC_PITCH_ZERO) * 0.083333336f);
        osc_pitch_inv_table[i] = 1.0f / osc_pitch_table[i];
    }
}

struct OscillatorTablesAtStart {
    OscillatorTablesAtStart() {
        buildSincTable();
        buildPitchTables();
    }
};

OscillatorTablesAtStart const oscillatorTablesAtStart QUENDA_AT_PROCESS_START(18);

} // namespace

} // namespace mvr::common_atoms
