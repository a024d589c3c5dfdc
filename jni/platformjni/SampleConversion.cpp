#include "jni/platformjni/SampleConversion.h"

#include <cstring>

namespace quenda_jni::platform {

namespace {

void convertUnsigned8(uint8_t const* source, int16_t* destination, size_t count) {
    for (size_t i = 0; i < count; ++i)
        destination[i] = static_cast<int16_t>((static_cast<int>(source[i]) - 128) * 256);
}

void convertSigned16(uint8_t const* source, int16_t* destination, size_t count) {
    for (size_t i = 0; i < count; ++i)
        destination[i] = static_cast<int16_t>(source[2 * i] | (source[2 * i + 1] << 8));
}

void convertSigned24(uint8_t const* source, int16_t* destination, size_t count) {
    for (size_t i = 0; i < count; ++i)
        destination[i] = static_cast<int16_t>(source[3 * i + 1] | (source[3 * i + 2] << 8));
}

void convertSigned32(uint8_t const* source, int16_t* destination, size_t count) {
    for (size_t i = 0; i < count; ++i)
        destination[i] = static_cast<int16_t>(source[4 * i + 2] | (source[4 * i + 3] << 8));
}

// Clamped before the conversion to an integer, so that no value (65536 and above, infinities) can
// overflow it; NaN gives 0.
void convertFloat32(uint8_t const* source, int16_t* destination, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        float x;
        std::memcpy(&x, source + 4 * i, sizeof x);
        float scaled = x * 32768.0f;
        scaled = scaled == scaled ? scaled : 0.0f;
        scaled = scaled < -32768.0f ? -32768.0f : scaled;
        scaled = scaled > 32767.0f ? 32767.0f : scaled;
        destination[i] = static_cast<int16_t>(static_cast<int32_t>(scaled));
    }
}

} // namespace

size_t bytesPerSample(SampleFormat format) {
    switch (format) {
    case SampleFormat::UNSIGNED_8:
        return 1;
    case SampleFormat::SIGNED_16_LE:
        return 2;
    case SampleFormat::SIGNED_24_LE:
        return 3;
    case SampleFormat::SIGNED_32_LE:
    case SampleFormat::FLOAT_32_LE:
        return 4;
    }
    return 1;
}

void convertSamples(SampleFormat format, uint8_t const* source, int16_t* destination, size_t count) {
    switch (format) {
    case SampleFormat::UNSIGNED_8:
        return convertUnsigned8(source, destination, count);
    case SampleFormat::SIGNED_16_LE:
        return convertSigned16(source, destination, count);
    case SampleFormat::SIGNED_24_LE:
        return convertSigned24(source, destination, count);
    case SampleFormat::SIGNED_32_LE:
        return convertSigned32(source, destination, count);
    case SampleFormat::FLOAT_32_LE:
        return convertFloat32(source, destination, count);
    }
}

} // namespace quenda_jni::platform
