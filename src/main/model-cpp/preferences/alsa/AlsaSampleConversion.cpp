/*
 * Converts between engine floats and device samples through one small struct per format, each with
 * a write and a read for a single sample. The block loops are templates over these structs, so the
 * public functions choose the format once per call and not once per sample. One call handles one
 * channel: the stride walks the float side and the ALSA area walks the device side, both wrapping
 * around the ring in the same way.
 */
#include "src/main/model-cpp/preferences/alsa/AlsaSampleConversion.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace mvr::preferences {

namespace {

// x * scale truncated toward zero and clamped to [low, high]; the clamp happens in double so that no
// out-of-range value reaches the integer conversion.
int32_t truncatedClamped(float x, double scale, double low, double high) {
    // Must come first: NaN fails both comparisons below and would reach the integer conversion,
    // which is undefined for it.
    if (std::isnan(x))
        return 0;
    // With scale 32768, 0.5 gives 16384, and 1.0 gives 32768, which the upper bound turns into
    // 32767; -1.0 hits the lower bound exactly.
    double const scaled = std::trunc(double(x) * scale);
    if (scaled <= low)
        return int32_t(low);
    if (scaled >= high)
        return int32_t(high);
    return int32_t(scaled);
}

// Shifting makes the byte order independent of the host. Bytes above the count are dropped, so -1
// in three bytes is FF FF FF.
void storeLittleEndian(uint8_t* destination, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        destination[i] = uint8_t(value >> (8 * i));
}

// Bytes not loaded stay zero, so narrower signed formats must extend the sign themselves.
uint32_t loadLittleEndian(uint8_t const* source, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(source[i]) << (8 * i);
    return value;
}

struct FloatLe {
    static void write(float x, uint8_t* d) {
        // NaN is tested first because it would pass both range comparisons unclamped; infinities
        // end at 1 or -1.
        float const clamped = std::isnan(x) ? 0.0f : (x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x));
        uint32_t bits;
        // Copying the bytes gets at the bit pattern without breaking the aliasing rules.
        std::memcpy(&bits, &clamped, sizeof bits);
        storeLittleEndian(d, bits, 4);
    }
    static float read(uint8_t const* s) {
        uint32_t const bits = loadLittleEndian(s, 4);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

struct S32Le {
    static void write(float x, uint8_t* d) {
        // The bounds are doubles because a float cannot hold 2147483647; it would round up to
        // 2^31, one past the int32 range.
        int32_t const v = truncatedClamped(x, 2147483648.0, double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max()));
        storeLittleEndian(d, uint32_t(v), 4);
    }
    // The conversion to float keeps 24 significant bits, so the largest sample, 2147483647, reads
    // back as exactly 1.0.
    static float read(uint8_t const* s) { return float(int32_t(loadLittleEndian(s, 4))) * (1.0f / 2147483648.0f); }
};

struct S24In3Le {
    static void write(float x, uint8_t* d) {
        storeLittleEndian(d, uint32_t(truncatedClamped(x, 8388608.0, -8388608.0, 8388607.0)), 3);
    }
    static float read(uint8_t const* s) {
        // Extends the sign from bit 23: FF FF FF becomes 0x7FFFFF after the flip and -1 after the
        // subtraction, while 0x800000 becomes -8388608.
        int32_t const v = int32_t(loadLittleEndian(s, 3) ^ 0x800000u) - 0x800000;
        return float(v) * (1.0f / 8388608.0f);
    }
};

struct S16Le {
    static void write(float x, uint8_t* d) {
        storeLittleEndian(d, uint32_t(truncatedClamped(x, 32768.0, -32768.0, 32767.0)), 2);
    }
    // The cast to int16_t supplies the sign: 0x8000 is -32768 and reads as -1.0.
    static float read(uint8_t const* s) { return float(int16_t(loadLittleEndian(s, 2))) * (1.0f / 32768.0f); }
};

// The address of the sample at ring position.
inline uint8_t* sampleAt(snd_pcm_channel_area_t const& area, snd_pcm_uframes_t position) {
    // first and step are in bits. For the right channel of interleaved 16-bit stereo (first 16,
    // step 32), position 3 lies at (16 + 96) / 8 = byte 14.
    return static_cast<uint8_t*>(area.addr) + (area.first + position * area.step) / 8;
}

template <typename Format>
void toDeviceAs(float const* source, size_t stride, snd_pcm_channel_area_t const& area, snd_pcm_uframes_t position,
                snd_pcm_uframes_t ringSize, unsigned int frames) {
    for (unsigned int i = 0; i < frames; ++i) {
        // Checked before each access, so position may enter equal to ringSize. In a ring of 4,
        // three frames from position 3 go to 3, 0 and 1.
        if (position >= ringSize)
            position = 0;
        Format::write(source[i * stride], sampleAt(area, position++));
    }
}

template <typename Format>
void fromDeviceAs(snd_pcm_channel_area_t const& area, snd_pcm_uframes_t position, snd_pcm_uframes_t ringSize,
                  float* destination, size_t stride, unsigned int frames) {
    // Mirrors toDeviceAs, with the stride now spacing the floats written, so the other channels of
    // an interleaved destination stay untouched.
    for (unsigned int i = 0; i < frames; ++i) {
        if (position >= ringSize)
            position = 0;
        destination[i * stride] = Format::read(sampleAt(area, position++));
    }
}

} // namespace

// destination needs room for 4, 4, 3 or 2 bytes in the order of the cases; with another format it
// is not touched.
void AlsaSampleConversion::writeSample(snd_pcm_format_t format, float value, uint8_t* destination) {
    switch (format) {
    case SND_PCM_FORMAT_FLOAT_LE:
        FloatLe::write(value, destination);
        break;
    case SND_PCM_FORMAT_S32_LE:
        S32Le::write(value, destination);
        break;
    case SND_PCM_FORMAT_S24_3LE:
        S24In3Le::write(value, destination);
        break;
    case SND_PCM_FORMAT_S16_LE:
        S16Le::write(value, destination);
        break;
    default:
        break;
    }
}

float AlsaSampleConversion::readSample(snd_pcm_format_t format, uint8_t const* source) {
    switch (format) {
    case SND_PCM_FORMAT_FLOAT_LE:
        return FloatLe::read(source);
    case SND_PCM_FORMAT_S32_LE:
        return S32Le::read(source);
    case SND_PCM_FORMAT_S24_3LE:
        return S24In3Le::read(source);
    case SND_PCM_FORMAT_S16_LE:
        return S16Le::read(source);
    default:
        return 0.0f;
    }
}

void AlsaSampleConversion::toDevice(snd_pcm_format_t format, float const* source, size_t sourceStride,
                                    snd_pcm_channel_area_t const& area, snd_pcm_uframes_t position,
                                    snd_pcm_uframes_t ringSize, unsigned int frames) {
    switch (format) {
    case SND_PCM_FORMAT_FLOAT_LE:
        toDeviceAs<FloatLe>(source, sourceStride, area, position, ringSize, frames);
        break;
    case SND_PCM_FORMAT_S32_LE:
        toDeviceAs<S32Le>(source, sourceStride, area, position, ringSize, frames);
        break;
    case SND_PCM_FORMAT_S24_3LE:
        toDeviceAs<S24In3Le>(source, sourceStride, area, position, ringSize, frames);
        break;
    case SND_PCM_FORMAT_S16_LE:
        toDeviceAs<S16Le>(source, sourceStride, area, position, ringSize, frames);
        break;
    // The area keeps its old contents.
    default:
        break;
    }
}

void AlsaSampleConversion::fromDevice(snd_pcm_format_t format, snd_pcm_channel_area_t const& area,
                                      snd_pcm_uframes_t position, snd_pcm_uframes_t ringSize, float* destination,
                                      size_t destinationStride, unsigned int frames) {
    switch (format) {
    case SND_PCM_FORMAT_FLOAT_LE:
        fromDeviceAs<FloatLe>(area, position, ringSize, destination, destinationStride, frames);
        break;
    case SND_PCM_FORMAT_S32_LE:
        fromDeviceAs<S32Le>(area, position, ringSize, destination, destinationStride, frames);
        break;
    case SND_PCM_FORMAT_S24_3LE:
        fromDeviceAs<S24In3Le>(area, position, ringSize, destination, destinationStride, frames);
        break;
    case SND_PCM_FORMAT_S16_LE:
        fromDeviceAs<S16Le>(area, position, ringSize, destination, destinationStride, frames);
        break;
    default:
        // The destination is still filled, so the reader gets silence and not leftovers of an
        // earlier block.
        for (unsigned int i = 0; i < frames; ++i)
            destination[i * destinationStride] = 0.0f;
        break;
    }
}

} // namespace mvr::preferences
