// Where a stretched sample of alternating tones changes tone: the tests of a warp that changes its rate
// (a worker alone, or a clip through the engine program) play a sample whose pitch alternates every half
// second of source and look for each change near where the warp puts it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tonechanges {

// The power of a stretch of a signal at a frequency (Hann-windowed).
inline double powerAt(std::vector<double> const& signal, size_t from, size_t length, double hertz, double rate) {
    double re = 0, im = 0;
    for (size_t i = 0; i < length && from + i < signal.size(); ++i) {
        double const w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(length));
        double const phase = 2.0 * M_PI * hertz * double(i) / rate;
        re += w * signal[from + i] * std::cos(phase);
        im += w * signal[from + i] * std::sin(phase);
    }
    return re * re + im * im;
}

// One expected change: at `at` seconds of the output the tone goes from `fromHz` to `toHz`; the steady
// stretches of the two tones around it last `before` and `after` seconds.
struct Change {
    double at, fromHz, toHz, before, after;
};

// Where the new tone first outweighs the old over a sliding window of 20 ms, and goes on outweighing it
// for 10 ms, each tone taken relative to
// its own steady level (the middle of the stretches either side: two grains that cross over sum a tone
// in or out of phase, a steady colouring that must not count as a shift in time); searched from half the
// stretch before the change to half the stretch after it, at most 0.1 s either side. -1 when the new
// tone never takes over there.
inline double changeNear(std::vector<double> const& signal, double rate, Change const& c) {
    size_t const window = size_t(0.02 * rate);
    // The Hann-windowed phasors of both tones over one window.
    std::vector<double> re[2], im[2];
    double const hz[2] = {c.fromHz, c.toHz};
    for (int k = 0; k < 2; ++k) {
        for (size_t i = 0; i < window; ++i) {
            double const w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(window));
            double const phase = 2.0 * M_PI * hz[k] * double(i) / rate;
            re[k].push_back(w * std::cos(phase));
            im[k].push_back(w * std::sin(phase));
        }
    }
    auto const weight = [&](double seconds, int k) {
        double const start = seconds * rate - double(window) / 2;
        size_t const from = start > 0 ? size_t(start) : 0;
        double x = 0, y = 0;
        for (size_t i = 0; i < window && from + i < signal.size(); ++i) {
            x += re[k][i] * signal[from + i];
            y += im[k][i] * signal[from + i];
        }
        return x * x + y * y;
    };
    auto const level = [&](double from, double to, int k) {
        double sum = 0;
        int count = 0;
        for (double t = from; t <= to; t += 0.01, ++count)
            sum += weight(t, k);
        return count > 0 ? sum / count : 0.0;
    };
    double const oldLevel = level(c.at - 0.8 * c.before, c.at - 0.25 * c.before, 0);
    double const newLevel = level(c.at + 0.25 * c.after, c.at + 0.8 * c.after, 1);
    if (oldLevel <= 0 || newLevel <= 0)
        return -1;
    // A dip of the old tone shorter than 10 ms (a crossfade that cancels it for a moment) is no change.
    double since = -1;
    for (double t = c.at - std::min(0.5 * c.before, 0.1); t < c.at + std::min(0.5 * c.after, 0.1); t += 0.0005) {
        if (weight(t, 1) / newLevel <= weight(t, 0) / oldLevel)
            since = -1;
        else if (since < 0)
            since = t;
        else if (t - since >= 0.01)
            return since;
    }
    return -1;
}

// A warp as a list of pieces of constant rate: from output second `at` on, source seconds advance by
// `rate` per output second.
struct Piece {
    double at, rate;
};

// The output second at which the warp reaches `source` seconds of source, the warp starting at output
// second pieces[0].at with source 0.
inline double outputAt(std::vector<Piece> const& pieces, double source) {
    double reached = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        double const end = i + 1 < pieces.size() ? pieces[i + 1].at : 1e9;
        double const span = (end - pieces[i].at) * pieces[i].rate;
        if (reached + span >= source)
            return pieces[i].at + (source - reached) / pieces[i].rate;
        reached += span;
    }
    return -1;
}

// The rate of the warp at `source` seconds of source.
inline double rateAt(std::vector<Piece> const& pieces, double source) {
    double rate = pieces.front().rate;
    for (Piece const& p : pieces)
        if (outputAt(pieces, source) >= p.at)
            rate = p.rate;
    return rate;
}

// The changes of a sample whose tone alternates between `a` and `b` every `every` seconds of source (a
// first), from its first change up to `length` seconds of source, played on the warp; `repitched`, each
// tone is heard at its frequency times the rate (the middle of its stretch of source).
inline std::vector<Change> changesOf(std::vector<Piece> const& pieces, double every, double length, double a, double b,
                                     bool repitched = false) {
    std::vector<Change> changes;
    for (int k = 1; double(k) * every < length - 1e-9; ++k) {
        double const at = outputAt(pieces, double(k) * every);
        double const before = at - outputAt(pieces, double(k - 1) * every);
        double const after = outputAt(pieces, double(k + 1) * every) - at;
        double const from = repitched ? rateAt(pieces, (double(k) - 0.5) * every) : 1.0;
        double const to = repitched ? rateAt(pieces, (double(k) + 0.5) * every) : 1.0;
        changes.push_back({at, (k % 2 == 1 ? a : b) * from, (k % 2 == 1 ? b : a) * to, before, after});
    }
    return changes;
}

} // namespace tonechanges
