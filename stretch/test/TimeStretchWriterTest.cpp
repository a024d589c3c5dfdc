// The stretch writer: neutral settings copy bit for bit, gain is cubed, level clamped, the pan law and
// the ramps per frame, the ring wraps, and empty writes leave the write index.
#include "stretch/TimeStretchWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using mvr::core::TimeStretchWriter;

namespace {

engine::IncQNInterpolator pair(float value, float slope = 0.0f) {
    engine::IncQNInterpolator p;
    p.set(value, slope);
    return p;
}

constexpr int64_t QUARTER = int64_t(1) << 32;

TEST(TimeStretchWriter, GainLevelAndPanScaleEachChannel) {
    struct Case {
        char const* name;
        engine::IncQNInterpolator gain, level, pan;
        float left, right; // the factors of frame 0
    };
    float const panZero = 1.1805121f - 0.180356f; // the pan law at the centre: 1.0001561
    Case const cases[] = {
        {"neutral", pair(1), pair(1), pair(0), 1.0f, 1.0f},
        {"gain cubed", pair(0.5f), pair(1), pair(0), 0.125f, 0.125f},
        {"level clamped to one", pair(0.5f), pair(2), pair(0), 0.125f, 0.125f},
        {"negative level silences", pair(1), pair(-0.5f), pair(0), 0.0f, 0.0f},
        {"centre pan with a slope applies the law", pair(1), pair(1), pair(0, 1), panZero, panZero},
        {"hard left", pair(1), pair(1), pair(-1), 2.0f * (1.1805121f - 0.180356f * 2.0f), 0.0f},
    };
    float const left[3] = {0.75f, -0.5f, 0.3333333f};
    float const right[3] = {-0.25f, 1.0f, 0.1f};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> ring(16, 9.0f);
        TimeStretchWriter writer(ring.data(), 16, 4, 0, c.gain, c.level, c.pan);
        writer.write(3, left, right);
        EXPECT_EQ(10, writer.getWriteIndex());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.left * left[i], ring[size_t(4 + 2 * i)]) << i;
            EXPECT_EQ(c.right * right[i], ring[size_t(5 + 2 * i)]) << i;
        }
        EXPECT_EQ(9.0f, ring[3]);
        EXPECT_EQ(9.0f, ring[10]);
    }
    EXPECT_FLOAT_EQ(1.0001561f, panZero);
}

// With relaxed atomic stores (a ring another thread reads) and with plain ones (a task run at once on the
// ring's own thread) alike.
TEST(TimeStretchWriter, NeutralWritesCopyTheSamplesBitForBitAndWrapAround) {
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain);
        std::vector<float> ring(8, 0.0f);
        float const left[3] = {std::nextafter(1.0f, 2.0f), -0.0f, 1e-30f};
        float const right[3] = {std::nanf(""), 3.0f, -7.5f};
        TimeStretchWriter writer(ring.data(), 8, 6, QUARTER / 64, pair(1), pair(1), pair(0), plain);
        writer.write(3, left, right);
        EXPECT_EQ(4, writer.getWriteIndex()); // 6 + 6, masked
        EXPECT_EQ(left[0], ring[6]);
        EXPECT_TRUE(std::isnan(ring[7]));
        EXPECT_TRUE(std::signbit(ring[0]));
        EXPECT_EQ(3.0f, ring[1]);
        EXPECT_EQ(1e-30f, ring[2]);
        EXPECT_EQ(-7.5f, ring[3]);
    }
}

TEST(TimeStretchWriter, RampsMoveByTheBeatTimeOfEveryFrame) {
    // A gain ramp of +1 per quarter note at 1/4 quarter note per frame: 0.5, 0.75, 1.0.
    std::vector<float> ring(16, 0.0f);
    float const ones[3] = {1.0f, 1.0f, 1.0f};
    TimeStretchWriter writer(ring.data(), 16, 0, QUARTER / 4, pair(0.5f, 1.0f), pair(1), pair(0));
    writer.write(3, ones, ones);
    EXPECT_EQ(0.125f, ring[0]);
    EXPECT_EQ(0.75f * 0.75f * 0.75f, ring[2]);
    EXPECT_EQ(1.0f, ring[4]);
    EXPECT_EQ(1.25f, writer.getGain().get());
    EXPECT_EQ(1.0f, writer.getGain().getIncPerQN());
}

TEST(TimeStretchWriter, EmptyWritesLeaveTheWriteIndex) {
    std::vector<float> ring(8, 5.0f);
    float const sample[1] = {1.0f};
    for (int count : {0, -3}) {
        TimeStretchWriter writer(ring.data(), 8, 2, 0, pair(1), pair(1), pair(0));
        writer.write(count, sample, sample);
        writer.writeZero(count);
        EXPECT_EQ(2, writer.getWriteIndex()) << count;
    }
    EXPECT_EQ(std::vector<float>(8, 5.0f), ring);
    TimeStretchWriter writer(ring.data(), 8, 6, 0, pair(1), pair(1), pair(0));
    writer.writeZero(2);
    EXPECT_EQ(2, writer.getWriteIndex());
    EXPECT_EQ((std::vector<float>{0, 0, 5, 5, 5, 5, 0, 0}), ring);
}

} // namespace
