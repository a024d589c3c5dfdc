// A ruler for where in its source a stretcher's output is: the source is a sine whose frequency rises
// linearly from `low` to `high` Hz over `period` frames and starts over, so the frequency heard names the
// source frame it came from. A stretcher that keeps the pitch keeps the frequency of every moment of its
// input; one that shifts it by a factor shifts the frequency by that factor. The frequency of the output
// near a frame is read from the phase advance of a 10 ms Hann window moved by half a millisecond, which
// for a linear sweep is its frequency at the window's centre: on the source itself that gives the frame to
// a few hundredths of a millisecond (see the ruler's own test).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace stretchtest {

struct SweepClock {
    double rate = 48000.0; // the source's frames per second
    double low = 1000.0;
    double high = 5000.0;
    int64_t period = 4 * 48000;

    // Hz at source frame f (fractional).
    double frequencyAt(double f) const {
        double const x = f - std::floor(f / double(period)) * double(period);
        return low + (high - low) * x / double(period);
    }
    float operator()(int64_t f) const {
        int64_t const p = f >= 0 ? f / period : (f - period + 1) / period;
        double const x = double(f - p * period);
        // Cycles up to x within a period, and those of the whole periods before (their fractional part).
        double const within = (low * x + 0.5 * (high - low) * x * x / double(period)) / rate;
        double const perPeriod = 0.5 * (low + high) * double(period) / rate;
        double const whole = double(p) * (perPeriod - std::floor(perPeriod));
        double const cycles = within + (whole - std::floor(whole));
        return float(0.5 * std::sin(2.0 * M_PI * (cycles - std::floor(cycles))));
    }
    // The source frame of the sweep period around `near` whose frequency is hz.
    double frameOf(double hz, double near) const {
        double const start = std::floor(near / double(period)) * double(period);
        double const x = (hz - low) / (high - low) * double(period);
        double f = start + x;
        // The nearer of this period's frame and the neighbouring periods' ones.
        for (double other : {f - double(period), f + double(period)})
            if (std::abs(other - near) < std::abs(f - near))
                f = other;
        return f;
    }
    // How far source frame f is from the nearest start of a period, where the sweep jumps.
    double fromJump(double f) const {
        double const x = f - std::floor(f / double(period)) * double(period);
        return std::min(x, double(period) - x);
    }

    // The frequency (Hz, at `outRate` frames per second) heard in `out` around frame `centre`, near
    // `guessHz` (within a few hundred Hz); a negative value where the window does not fit.
    static double heardHz(std::vector<float> const& out, double centre, double guessHz, double outRate) {
        int const N = int(std::lround(outRate / 100.0)) / 2 * 2;
        double const lag = outRate / 2000.0; // half a millisecond
        auto const at = [&](double c, double hz) {
            auto const first = int64_t(std::lround(c)) - N / 2;
            std::complex<double> sum;
            for (int n = 0; n <= N; ++n) {
                double const w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(n) / double(N));
                double const phase = -2.0 * M_PI * hz * double(first + n) / outRate;
                sum += w * double(out[size_t(first + n)]) * std::complex<double>(std::cos(phase), std::sin(phase));
            }
            return sum;
        };
        int64_t const shift = std::lround(lag / 2.0);
        if (centre - double(shift) - N / 2 < 0 || centre + double(shift) + N / 2 + 1 >= double(out.size()))
            return -1.0;
        double hz = guessHz;
        for (int pass = 0; pass < 3; ++pass) {
            std::complex<double> const a = at(centre - double(shift), hz);
            std::complex<double> const b = at(centre + double(shift), hz);
            hz += std::arg(b * std::conj(a)) * outRate / (2.0 * M_PI * double(2 * shift));
        }
        return hz;
    }
};

} // namespace stretchtest
