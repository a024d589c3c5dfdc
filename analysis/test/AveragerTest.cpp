#include "analysis/Averager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Averager, MeanOfTheLastNValuesWithZerosBeforeThem) {
    analysis::Averager average(4096, 4);
    std::vector<float> const in = {4, 8, 12, 16, 20, 0, 0, 0, 0, 0};
    std::vector<float> const expected = {1, 3, 6, 10, 14, 12, 9, 5, 0, 0};
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_FLOAT_EQ(average.push(in[i]), expected[i]) << i;
}

// The onset finder pushes two kinds of value alternately into one 200-step averager: each read then
// returns the value of the same kind from 100 steps before, and a constant input comes out unchanged.
TEST(Averager, AlternatingUseKeepsBothKindsApart) {
    analysis::Averager average(4096, 200);
    float m = 0.0f, g = 0.0f;
    for (int step = 0; step < 4000; ++step) { // m approaches r geometrically
        m = average.push(0.5f);
        g = average.push(m);
    }
    EXPECT_NEAR(m, 0.5f, 1e-5f);
    EXPECT_NEAR(g, 0.5f, 1e-5f);
    EXPECT_NEAR(average.sum(), 100.0f, 2e-3f); // 100 values of r and 100 of m
}

TEST(SampleDelay, OneValuePerStep) {
    engine::SampleDelay delay(16, 1);
    EXPECT_EQ(delay.ringFrames(), 16u);
    delay.setDelayTime(3);
    std::vector<float> out;
    for (int i = 1; i <= 6; ++i)
        out.push_back(delay.pushAndRead(float(i)));
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(delay.readBack(0), 6.0f);
    EXPECT_EQ(delay.readBack(5), 1.0f);
    EXPECT_EQ(delay.readBack(6), 0.0f); // never written

    engine::SampleDelay through(8, 1); // a delay of 0 hands the value back
    EXPECT_EQ(through.pushAndRead(7.0f), 7.0f);
    EXPECT_EQ(through.readBack(0), 7.0f);
}

// A run of one value written at once leaves the line as the same run written a value at a time: from the
// first write, across the wrap, longer than the ring.
TEST(SampleDelay, ARepeatedValueEqualsSingleWrites) {
    struct Case {
        unsigned before, run, delay;
    };
    for (Case c : std::vector<Case>{{0, 5, 3}, {14, 6, 3}, {3, 40, 7}, {9, 16, 16}, {5, 0, 2}}) {
        engine::SampleDelay once(16, 2), single(16, 2);
        once.setDelayTime(c.delay);
        single.setDelayTime(c.delay);
        for (unsigned i = 0; i < c.before; ++i) {
            once.pushAndRead(float(i + 1));
            single.pushAndRead(float(i + 1));
        }
        once.pushRepeated(0.5f, c.run);
        for (unsigned i = 0; i < c.run; ++i)
            single.pushAndRead(0.5f);
        for (unsigned age = 0; age < 16; ++age)
            EXPECT_EQ(once.readBack(age), single.readBack(age)) << c.before << " " << c.run << " age " << age;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(once.pushAndRead(float(-i)), single.pushAndRead(float(-i))) << c.before << " " << c.run;
    }
}

} // namespace
