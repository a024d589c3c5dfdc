/*
 * Produces two oscillator outputs per frame by rotating a two-component state, either written out
 * directly or multiplied onto input signals. setRate() stores the cosine and sine of the rotation
 * angle per lane, and the process methods call rotate() once per frame and channel. The state
 * carries over from call to call, so blocks continue in phase until reset(). Lane 0 serves the
 * left or mono channel and lane 1 the right.
 */
#include "src/main/cpp/dsp/QuadratureOscillator.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Reads a buffer frame by frame with its own stride; a compressed buffer from a copy of its pattern, so
// that writing the same buffer cannot change what is read.
struct FrameSource {
    // The buffer's state doubles as the stride in floats per frame. With stride 0, at() reads the
    // same pattern slots for every frame. `data` may point into this object, so it must not be
    // copied or moved.
    explicit FrameSource(AudioBuffer const& buffer) : stride(unsigned(buffer.state)) {
        if (stride == 0) {
            std::memcpy(pattern, buffer.data(), sizeof pattern);
            data = pattern;
        } else {
            data = buffer.data();
        }
    }
    float at(unsigned frame, unsigned channel) const { return data[size_t(frame) * stride + channel]; }
    float pattern[AudioBuffer::PATTERN_SLOTS];
    float const* data;
    unsigned stride;
};

} // namespace

QuadratureOscillator::QuadratureOscillator() {
    // Cosine 1 and sine 0 describe a rotation by zero, the rate until setRate() is called.
    for (int lane = 0; lane < 2; ++lane) {
        mX[lane] = 0;
        mY[lane] = -1;
        mC[lane] = 1;
        mS[lane] = 0;
    }
}

void QuadratureOscillator::setRate(double omega) {
    setRate(omega, omega);
}

void QuadratureOscillator::setRate(double omegaLeft, double omegaRight) {
    mC[0] = std::cos(omegaLeft);
    mS[0] = std::sin(omegaLeft);
    mC[1] = std::cos(omegaRight);
    mS[1] = std::sin(omegaRight);
    // Keeps the phase and only restores unit length, so a rate change causes no jump while
    // accumulated rounding error is removed.
    normalizeState();
}

void QuadratureOscillator::normalizeState() {
    for (int lane = 0; lane < 2; ++lane) {
        double const length = std::sqrt(mX[lane] * mX[lane] + mY[lane] * mY[lane]);
        // A zero vector has no direction; dividing by its length would turn the state into NaN.
        if (length > 0) {
            mX[lane] /= length;
            mY[lane] /= length;
        }
    }
}

void QuadratureOscillator::reset() {
    for (int lane = 0; lane < 2; ++lane) {
        mX[lane] = 0;
        mY[lane] = -1;
    }
}

void QuadratureOscillator::process(AudioBuffer& first, AudioBuffer& second, unsigned frames) {
    unsigned const channels = first.channels;
    // Other channel counts return before the outputs are marked as written and before the
    // oscillator advances.
    if (channels != 1 && channels != 2)
        return;
    first.afterWrite(false);
    second.afterWrite(false);
    float* a = first.data();
    float* b = second.data();
    for (unsigned n = 0; n < frames; ++n)
        for (unsigned lane = 0; lane < channels; ++lane) {
            double x, y;
            rotate(int(lane), x, y);
            a[n * channels + lane] = float(x);
            b[n * channels + lane] = float(y);
        }
}

void QuadratureOscillator::processMultiply(AudioBuffer const& in, AudioBuffer& first, AudioBuffer& second,
                                           unsigned frames) {
    unsigned const channels = first.channels;
    if (channels != 1 && channels != 2)
        return;
    // Must be taken before afterWrite(), since `in` may be one of the outputs and its state
    // decides the stride.
    FrameSource const source(in);
    first.afterWrite(false);
    second.afterWrite(false);
    float* a = first.data();
    float* b = second.data();
    for (unsigned n = 0; n < frames; ++n)
        for (unsigned lane = 0; lane < channels; ++lane) {
            double x, y;
            rotate(int(lane), x, y);
            // Read once before either output is written, so both products use the original sample.
            double const v = source.at(n, lane);
            a[n * channels + lane] = float(x * v);
            b[n * channels + lane] = float(y * v);
        }
}

void QuadratureOscillator::processMultiplyInPlace(AudioBuffer& first, AudioBuffer& second, unsigned frames) {
    unsigned const channels = first.channels;
    if (channels != 1 && channels != 2)
        return;
    // Both sources are captured before either buffer changes state, so compressed inputs are
    // multiplied by their old patterns.
    FrameSource const oldFirst(first), oldSecond(second);
    first.afterWrite(false);
    second.afterWrite(false);
    float* a = first.data();
    float* b = second.data();
    for (unsigned n = 0; n < frames; ++n)
        for (unsigned lane = 0; lane < channels; ++lane) {
            double x, y;
            rotate(int(lane), x, y);
            a[n * channels + lane] = float(x * oldFirst.at(n, lane));
            b[n * channels + lane] = float(y * oldSecond.at(n, lane));
        }
}

} // namespace engine
