// The ALSA device's sample formats: the bytes an engine float becomes on the device and back, with
// clamping and saturation at full scale, and a channel of a ring that continues at the ring's start.
#include "src/main/model-cpp/preferences/alsa/AlsaSampleConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using mvr::preferences::AlsaSampleConversion;

// Four bytes have room for the widest format; the result is then cut to the format's own width, 3
// bytes for S24_3LE and 2 for S16_LE. The 0xAA filling occurs in none of the expected values, so a
// byte the conversion fails to write shows up.
std::vector<uint8_t> written(snd_pcm_format_t format, float value) {
    std::vector<uint8_t> bytes(4, 0xAA);
    AlsaSampleConversion::writeSample(format, value, bytes.data());
    bytes.resize(size_t(snd_pcm_format_physical_width(format) / 8));
    return bytes;
}

TEST(AlsaSampleConversionTest, EngineFloatsBecomeTheseDeviceBytes) {
    // NaN compares false with every limit, so a plain clamp may let it through, and converting it
    // to an integer is undefined in C++. Every format has to turn it into silence.
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // Integer formats scale by 2 to the power of bits minus one and drop the fraction. For S16,
    // 0.5 becomes 16384, bytes 00 40, and -1.9 / 32768 becomes -1, bytes FF FF, where rounding
    // would give -2. Full scale +1 would be 32768, one more than the type holds, so it ends at
    // 32767.
    struct {
        snd_pcm_format_t format;
        float value;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        // Floats are clamped to full scale.
        {SND_PCM_FORMAT_FLOAT_LE, 0.5f, {0x00, 0x00, 0x00, 0x3F}},
        {SND_PCM_FORMAT_FLOAT_LE, 1.5f, {0x00, 0x00, 0x80, 0x3F}},
        {SND_PCM_FORMAT_FLOAT_LE, -2.0f, {0x00, 0x00, 0x80, 0xBF}},
        {SND_PCM_FORMAT_FLOAT_LE, nan, {0x00, 0x00, 0x00, 0x00}},
        // 32 bits saturate: +1 is one step short of 2^31, anything at or below -1 the most negative value.
        {SND_PCM_FORMAT_S32_LE, 0.5f, {0x00, 0x00, 0x00, 0x40}},
        {SND_PCM_FORMAT_S32_LE, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
        {SND_PCM_FORMAT_S32_LE, 3.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
        {SND_PCM_FORMAT_S32_LE, -1.0f, {0x00, 0x00, 0x00, 0x80}},
        {SND_PCM_FORMAT_S32_LE, -1.5f, {0x00, 0x00, 0x00, 0x80}},
        {SND_PCM_FORMAT_S32_LE, -1e-10f, {0x00, 0x00, 0x00, 0x00}},
        {SND_PCM_FORMAT_S32_LE, nan, {0x00, 0x00, 0x00, 0x00}},
        // 24 bits in three bytes: truncated toward zero, clamped.
        {SND_PCM_FORMAT_S24_3LE, 0.5f, {0x00, 0x00, 0x40}},
        {SND_PCM_FORMAT_S24_3LE, -0.5f, {0x00, 0x00, 0xC0}},
        {SND_PCM_FORMAT_S24_3LE, 1.0f, {0xFF, 0xFF, 0x7F}},
        {SND_PCM_FORMAT_S24_3LE, -1.0f, {0x00, 0x00, 0x80}},
        {SND_PCM_FORMAT_S24_3LE, -4.0f, {0x00, 0x00, 0x80}},
        {SND_PCM_FORMAT_S24_3LE, 1.0f / 8388608.0f, {0x01, 0x00, 0x00}},
        {SND_PCM_FORMAT_S24_3LE, -1.5f / 8388608.0f, {0xFF, 0xFF, 0xFF}},
        {SND_PCM_FORMAT_S24_3LE, nan, {0x00, 0x00, 0x00}},
        // 16 bits.
        {SND_PCM_FORMAT_S16_LE, 0.5f, {0x00, 0x40}},
        {SND_PCM_FORMAT_S16_LE, 1.0f, {0xFF, 0x7F}},
        {SND_PCM_FORMAT_S16_LE, 0.99999f, {0xFF, 0x7F}},
        {SND_PCM_FORMAT_S16_LE, -1.0f, {0x00, 0x80}},
        {SND_PCM_FORMAT_S16_LE, -3.0f, {0x00, 0x80}},
        {SND_PCM_FORMAT_S16_LE, -1.9f / 32768.0f, {0xFF, 0xFF}},
        {SND_PCM_FORMAT_S16_LE, nan, {0x00, 0x00}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << snd_pcm_format_name(c.format) << " " << c.value);
        EXPECT_EQ(written(c.format, c.value), c.bytes);
    }
}

TEST(AlsaSampleConversionTest, DeviceBytesBecomeTheseEngineFloats) {
    // Reading divides by the same power of two, so the most negative value is exactly -1 and the
    // most positive one stays just below 1. Three-byte samples need their sign extended: FF FF FF
    // is -1 / 8388608, not 16777215 / 8388608. The expected floats are exactly representable,
    // which allows comparison without a tolerance.
    struct {
        snd_pcm_format_t format;
        std::vector<uint8_t> bytes;
        float value;
    } const cases[] = {
        // Floats come as they are, beyond full scale too.
        {SND_PCM_FORMAT_FLOAT_LE, {0x00, 0x00, 0x00, 0x40}, 2.0f},
        {SND_PCM_FORMAT_FLOAT_LE, {0x00, 0x00, 0x00, 0xBF}, -0.5f},
        {SND_PCM_FORMAT_S32_LE, {0x00, 0x00, 0x00, 0x80}, -1.0f},
        {SND_PCM_FORMAT_S32_LE, {0x00, 0x00, 0x00, 0x40}, 0.5f},
        {SND_PCM_FORMAT_S32_LE, {0x00, 0x01, 0x00, 0x00}, 256.0f / 2147483648.0f},
        {SND_PCM_FORMAT_S24_3LE, {0x00, 0x00, 0x80}, -1.0f},
        {SND_PCM_FORMAT_S24_3LE, {0xFF, 0xFF, 0xFF}, -1.0f / 8388608.0f},
        {SND_PCM_FORMAT_S24_3LE, {0x01, 0x00, 0x00}, 1.0f / 8388608.0f},
        {SND_PCM_FORMAT_S24_3LE, {0xFF, 0xFF, 0x7F}, 8388607.0f / 8388608.0f},
        {SND_PCM_FORMAT_S16_LE, {0x00, 0x80}, -1.0f},
        {SND_PCM_FORMAT_S16_LE, {0xFF, 0x7F}, 32767.0f / 32768.0f},
        {SND_PCM_FORMAT_S16_LE, {0xFF, 0xFF}, -1.0f / 32768.0f},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << snd_pcm_format_name(c.format) << " " << c.value);
        EXPECT_EQ(AlsaSampleConversion::readSample(c.format, c.bytes.data()), c.value);
    }
}

TEST(AlsaSampleConversionTest, EveryFormatComesBackAsItWentOutBelowFullScale) {
    // Each value is a multiple of 1 / 32768, so even 16 bits hold it without loss: the last one is
    // 16385 / 32768. A finer value would be truncated by S16 and not come back equal.
    float const values[] = {0.0f, 0.25f, -0.25f, -0.75f, 0.5f + 1.0f / 32768.0f};
    for (snd_pcm_format_t format : AlsaSampleConversion::FORMATS) {
        for (float value : values) {
            uint8_t bytes[4] = {};
            AlsaSampleConversion::writeSample(format, value, bytes);
            EXPECT_EQ(AlsaSampleConversion::readSample(format, bytes), value) << snd_pcm_format_name(format);
        }
    }
}

// Three interleaved S16 channels in a ring of 8 frames.
struct Ring {
    static constexpr int FRAMES = 8;
    static constexpr int CHANNELS = 3;
    int16_t samples[FRAMES * CHANNELS];

    explicit Ring(int16_t fill) {
        for (int16_t& s : samples)
            s = fill;
    }
    // ALSA describes a channel by a base address, the bit offset of its first sample and the
    // distance in bits between frames. Channel 1 starts at bit 16 and repeats every 48 bits.
    snd_pcm_channel_area_t area(int channel) {
        return {samples, unsigned(channel * 16), unsigned(CHANNELS * 16)};
    }
    int16_t at(int frame, int channel) const { return samples[frame * CHANNELS + channel]; }
};

TEST(AlsaSampleConversionTest, AChannelContinuesAtTheStartOfTheRingAndLeavesTheOthersAlone) {
    // None of the converted samples equals 7, so a 7 marks a place that was not written.
    Ring ring(7);
    // Frame-interleaved engine samples of two channels: channel 1 goes out.
    float const source[] = {0.0f, 0.5f, 0.0f, -0.5f, 0.0f, 0.25f, 0.0f, -0.25f};
    // Four frames from frame 6 of a ring of 8 land in frames 6, 7, 0 and 1. Starting at source + 1
    // with stride 2 picks 0.5, -0.5, 0.25 and -0.25. Hence 16384 and -16384 stand at the end of
    // the ring, and 8192 and -8192 at its start.
    AlsaSampleConversion::toDevice(SND_PCM_FORMAT_S16_LE, source + 1, 2, ring.area(1), 6, Ring::FRAMES, 4);
    int16_t const expected[Ring::FRAMES] = {8192, -8192, 7, 7, 7, 7, 16384, -16384};
    for (int frame = 0; frame < Ring::FRAMES; ++frame) {
        EXPECT_EQ(ring.at(frame, 1), expected[frame]) << frame;
        EXPECT_EQ(ring.at(frame, 0), 7);
        EXPECT_EQ(ring.at(frame, 2), 7);
    }

    float back[8] = {};
    // The way back crosses the same seam and restores the original order. With stride 2 from the
    // first element only even positions are filled; the odd ones must keep their 0.
    AlsaSampleConversion::fromDevice(SND_PCM_FORMAT_S16_LE, ring.area(1), 6, Ring::FRAMES, back, 2, 4);
    float const expectedBack[] = {0.5f, 0.0f, -0.5f, 0.0f, 0.25f, 0.0f, -0.25f, 0.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(back[i], expectedBack[i]) << i;
}

TEST(AlsaSampleConversionTest, AConstantSourceFillsEveryFrame) {
    // A compressed engine buffer is read with stride 0.
    Ring ring(0);
    float const constant = -1.0f;
    // With stride 0 the source pointer stays where it is, so a single float feeds all 8 frames;
    // any other stride would read past it.
    AlsaSampleConversion::toDevice(SND_PCM_FORMAT_S16_LE, &constant, 0, ring.area(2), 0, Ring::FRAMES, 8);
    for (int frame = 0; frame < Ring::FRAMES; ++frame)
        EXPECT_EQ(ring.at(frame, 2), -32768) << frame;
}

} // namespace
