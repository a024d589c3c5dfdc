// A voice-like test sound and what its spectrum says of it: the tests of formants at other sample rates
// (a voice alone, or clips through the engine program) play a sample recorded at several rates and
// compare the pitch, the spectral centroid and the envelope peak heard.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace voicespectrum {

// A voice-like sound at `rate`: harmonics of 100 Hz under resonances at 1 and 2.5 kHz over a low floor.
struct Voice {
    double rate;
    float operator()(int64_t frame, int) const {
        double const t = double(frame) / rate;
        double v = 0;
        for (int h = 1; h * 100 <= 6000; ++h) {
            double const f = 100.0 * h;
            double const a = 0.03 + std::exp(-(f - 1000) * (f - 1000) / (2 * 150.0 * 150.0)) +
                             0.7 * std::exp(-(f - 2500) * (f - 2500) / (2 * 250.0 * 250.0));
            v += a * std::sin(2.0 * M_PI * f * t + 0.7 * h);
        }
        return float(0.08 * v);
    }
};

struct Spectrum {
    double pitch;    // Hz
    double centroid; // of the harmonics' power from 200 Hz to 6 kHz, Hz
    double peak;     // the harmonic where the power over it and its four neighbours is largest, Hz
};

// Pitch, spectral centroid and envelope peak of `length` frames of a signal at `rate` from frame `from`.
template <typename Sample>
Spectrum spectrumOf(std::vector<Sample> const& signal, double rate, size_t from, size_t length) {
    std::vector<double> windowed(length);
    for (size_t i = 0; i < length; ++i)
        windowed[i] = (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(length))) * double(signal[from + i]);
    // Goertzel's recurrence: the power at one frequency (over the raw samples: the tests' debug builds
    // would call an iterator per sample).
    double const* const x = windowed.data();
    auto const power = [&](double hz) {
        double const c = 2.0 * std::cos(2.0 * M_PI * hz / rate);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < length; ++i) {
            double const s0 = x[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    };
    // The fundamental: the strongest of a comb over the first three harmonics from 97 to 103 Hz, first in
    // steps of a quarter hertz (over at most 5 s the third harmonic then stays within the window's main
    // lobe), then in steps of 0.05 Hz around the strongest of those.
    double best = 0, pitch = 100;
    auto const tryPitch = [&](double f0) {
        double sum = 0;
        for (int h : {1, 2, 3})
            sum += power(f0 * h);
        if (sum > best) {
            best = sum;
            pitch = f0;
        }
    };
    for (int k = 0; k <= 24; ++k)
        tryPitch(97.0 + 0.25 * k);
    double const coarse = pitch;
    for (int k = -4; k <= 4; ++k)
        if (k != 0)
            tryPitch(coarse + 0.05 * k);
    std::vector<double> harmonics; // from the second
    for (int h = 2; h * pitch <= 6000; ++h)
        harmonics.push_back(power(h * pitch));
    double weight = 0, moment = 0, peakPower = 0, peak = 0;
    for (size_t i = 0; i < harmonics.size(); ++i) {
        weight += harmonics[i];
        moment += harmonics[i] * double(i + 2) * pitch;
        double around = 0;
        for (size_t j = i < 2 ? 0 : i - 2; j <= std::min(harmonics.size() - 1, i + 2); ++j)
            around += harmonics[j];
        if (around > peakPower) {
            peakPower = around;
            peak = double(i + 2) * pitch;
        }
    }
    return {pitch, weight > 0 ? moment / weight : 0.0, peak};
}

} // namespace voicespectrum
