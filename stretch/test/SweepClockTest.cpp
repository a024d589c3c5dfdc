// The sweep ruler on the source itself, with no stretcher: the frame it reads is the frame heard to a few
// hundredths of a millisecond, at the source rates the stretch tests use and through a plain delay.
#include "stretch/test/SweepClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using stretchtest::SweepClock;

TEST(SweepClock, ReadsTheFrameHeardOnTheUnstretchedSourceToAHundredthOfAMillisecond) {
    struct Case {
        double rate;
        int delay; // output frame o carries source frame o - delay
    } const cases[] = {{48000.0, 0}, {96000.0, 0}, {44100.0, 0}, {48000.0, 137}};
    for (Case const& c : cases) {
        SweepClock clock;
        clock.rate = c.rate;
        clock.period = int64_t(4 * c.rate);
        std::vector<float> out(size_t(9 * c.rate));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = clock(int64_t(i) - c.delay);
        double worst = 0;
        int read = 0;
        for (double o = 0.1 * c.rate; o + 0.1 * c.rate < double(out.size()); o += 257.0) {
            double const source = o - c.delay;
            if (clock.fromJump(source) < 0.03 * c.rate)
                continue;
            // A guess some 20 ms off, as a position under test may be.
            double const hz = SweepClock::heardHz(out, o, clock.frequencyAt(source + 0.02 * c.rate), c.rate);
            ASSERT_GT(hz, 0.0) << o;
            double const error = (clock.frameOf(hz, source) - source) / c.rate * 1000.0;
            worst = std::max(worst, std::abs(error));
            ++read;
        }
        EXPECT_GT(read, 1000) << c.rate;
        EXPECT_LT(worst, 0.01) << c.rate << " " << c.delay;
    }
    // A window that does not fit in the output reads nothing.
    EXPECT_LT(SweepClock::heardHz(std::vector<float>(100, 0.0f), 50.0, 2000.0, 48000.0), 0.0);
}
