// Conversion of PCM sample data to 16-bit samples, delivered in slices of at most SLICE samples from a
// buffer on the stack, so that the Java side receives them without any heap allocation. Written so
// that the compiler vectorises the loops. Any thread.
#pragma once

#include "base/core/Thread.h"

#include <cstddef>
#include <cstdint>

namespace quenda_jni::platform {

enum class SampleFormat {
    UNSIGNED_8,   // (x - 128) * 256
    SIGNED_16_LE, // unchanged
    SIGNED_24_LE, // the upper two bytes
    SIGNED_32_LE, // the upper 16 bits
    FLOAT_32_LE,  // x * 32768 clamped to -32768 ... 32767, then truncated; NaN gives 0
};

constexpr int SLICE = 1024;

size_t bytesPerSample(SampleFormat format);

// Converts `count` samples from `source` into `destination`.
void convertSamples(SampleFormat format, uint8_t const* source, int16_t* destination, size_t count);

// Converts `count` samples and hands them to `sink(slice, offset, length)` in slices of at most SLICE,
// offset counting converted samples from 0. The sink returns false to stop (a pending Java exception).
// Float conversion runs with denormals flushed and all floating-point exceptions masked.
template <typename Sink>
void convertInSlices(SampleFormat format, uint8_t const* source, size_t count, Sink&& sink);

// The floating-point state of the float conversion for the scope's life (FpuState set and restored).
class ConversionFpuScope {
public:
    explicit ConversionFpuScope(SampleFormat format) : mActive(format == SampleFormat::FLOAT_32_LE) {
        if (mActive)
            mState.set();
    }
    ~ConversionFpuScope() {
        if (mActive)
            mState.restore();
    }
    ConversionFpuScope(ConversionFpuScope const&) = delete;
    ConversionFpuScope& operator=(ConversionFpuScope const&) = delete;

private:
    bool mActive;
    FpuState mState;
};

template <typename Sink>
void convertInSlices(SampleFormat format, uint8_t const* source, size_t count, Sink&& sink) {
    ConversionFpuScope fpu(format);
    int16_t slice[SLICE];
    size_t const stride = bytesPerSample(format);
    for (size_t done = 0; done < count;) {
        size_t length = count - done < static_cast<size_t>(SLICE) ? count - done : static_cast<size_t>(SLICE);
        convertSamples(format, source + done * stride, slice, length);
        if (!sink(static_cast<int16_t const*>(slice), done, length))
            return;
        done += length;
    }
}

} // namespace quenda_jni::platform
