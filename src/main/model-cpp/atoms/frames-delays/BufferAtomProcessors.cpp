/*
 * Writes a signal into a ring of floats kept per voice and reads it back after a time given in
 * seconds. The writer stores each block at the ring's write position, then advances that position
 * and the fill count; the reader subtracts its delay from the position and uses the fill count to
 * output silence where nothing has been written. Delays are 32.32 fixed point in ring samples and
 * longer than a block, so reads stay behind the write position. Position and fill count are in
 * floats, not frames, so stereo doubles each offset.
 */
#include "src/main/model-cpp/atoms/frames-delays/BufferAtomProcessors.h"

#include "model-gen/mavro_common_atoms/InterpolationMode.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferWriterAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/SharedAudioBuffer.h"

#include <algorithm>
#include <cstring>

namespace mvr::common_atoms {

namespace {

// Null when the specification comes from another kind of component or from none; both constructors
// then fall back to defaults.
template <typename A>
A* atomOf(engine::ProcessorSpecification const& spec) {
    return dynamic_cast<A*>(spec.getComponent());
}

constexpr float ZEROS[8] = {};
constexpr double FIXED_ONE = 4294967296.0; // 2^32

} // namespace

// --- Writer ---

BufferWriterAtomProcessor::BufferWriterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                     engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mBlockFrames(spec.actualBufferSize(env)) {
    auto* atom = atomOf<BufferWriterAtom>(spec);
    mOversample = atom != nullptr && atom->getOversample();
    if (atom != nullptr)
        mBuffer = atom->getBuffer(int(env.getSecond()));
}

engine::ProcessableAndProcessFunc BufferWriterAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &BufferWriterAtomProcessor::processf);
}

// Drops the old contents without moving the write position. A fill count of zero silences the
// readers, and the block of floats before the position is cleared because a whole-sample read may
// start up to one block before the oldest written float. For 512 stereo frames, oversampled, that
// is 512 * 2 * 4 = 4096 floats.
void BufferWriterAtomProcessor::startProcessing() {
    FixedPortsProcessor::startProcessing();
    if (mBuffer == nullptr)
        return;
    mBuffer->setFilled(0);
    int32_t const mask = mBuffer->getMask();
    int64_t const m = int64_t(mBlockFrames) * mBuffer->getChannels() * (mOversample ? 4 : 1);
    int64_t const end = mBuffer->getWritePosition();
    // k is negative when the position is smaller than m; the mask still wraps it, as -4 & 1023 is
    // 1020.
    for (int64_t k = end - m; k < end; k += 4)
        mBuffer->store4(int32_t(k & mask), ZEROS);
}

void BufferWriterAtomProcessor::processf(engine::Context const* context) {
    SharedAudioBuffer* ring = mBuffer;
    if (ring == nullptr)
        return;
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    uint32_t const frames = context->getLen();
    int32_t const n = int32_t(uint32_t(ring->getChannels()) * frames * (mOversample ? 4u : 1u));
    bool const compressed = in == nullptr || in->isCompressed();
    float const* source = in != nullptr ? in->data() : ZEROS;
    // An input holding fewer floats than the ring's layout asks for is read as zeros past its end.
    int32_t const available = compressed ? n : int32_t(in->channels * in->frames);
    int32_t const mask = ring->getMask();
    int32_t const start = ring->getWritePosition();
    int32_t w = start;
    float group[4];
    for (int32_t k = 0; k < n; k += 4) {
        // A compressed input is constant, so its first four floats are stored again for each
        // group; a missing input takes the same path with zeros.
        float const* v = compressed ? source : source + k;
        if (!compressed && k + 4 > available) {
            // With 6 floats available, the group at k = 4 becomes {source[4], source[5], 0, 0}.
            for (int j = 0; j < 4; ++j)
                group[j] = k + j < available ? source[k + j] : 0.0f;
            v = group;
        }
        ring->store4(w, v);
        w = (w + 4) & mask;
    }
    // Must follow the stores: readers take groups that cross the ring's end from the mirror and
    // would otherwise get old values there.
    ring->refreshMirror();
    // Advances by n, not to w, which moves in fours: n = 6 stores 8 floats but moves the position
    // by 6, and the next block overwrites the other two.
    ring->setWritePosition((start + n) & mask);
    ring->setFilled(std::min(ring->getFilled() + n, ring->getCapacity()));
}

// --- Reader ---

BufferReaderAtomProcessor::BufferReaderAtomProcessor(engine::ProcessorSpecification const& spec,
                                                     engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec),
      mOutport(spec.actualBufferSize(env), spec.numOutPorts() > 0 ? spec.outPorts().numChannels(0) : 1),
      mVoiceIndex(int32_t(env.getSecond())) {
    auto* atom = atomOf<BufferReaderAtom>(spec);
    InterpolationMode const* mode = atom ? atom->getInterpolationMode() : nullptr;
    mInterpolationMode = mode ? mode->get() : 2;
    mOversample = atom != nullptr && atom->getOversample();
    mTimeIsScalar = atom == nullptr || atom->getTimeIsScalar();
    int const factor = mOversample ? 4 : 1;
    // Ring samples per second in 32.32 fixed point, so that multiplying by seconds gives a delay
    // directly: at 48000 Hz without oversampling, 0.25 s becomes 12000 * 2^32.
    mRate = float(double(int(spec.localSamplerate(env))) * FIXED_ONE * factor);
    // The shift applies to the whole product. A block of 512 gives 528 samples (2112 oversampled),
    // so the last sample of a block, i = 511, is read at W + 511 - 528, 17 behind the write
    // position.
    mMinimumDelay = (int64_t(spec.actualBufferSize(env)) + 16) * factor << 32;
    if (atom != nullptr && atom->getBuffer() != nullptr) {
        mBuffer = atom->getBuffer()->getBuffer(mVoiceIndex);
        if (mBuffer != nullptr)
            mBuffer->incrementRefCount();
    }
}

// Object-manager thread (processors are destroyed there).
BufferReaderAtomProcessor::~BufferReaderAtomProcessor() {
    if (mBuffer != nullptr)
        mBuffer->decrementRefCount();
}

// Without a ring, or for an unknown mode, the result is empty. A stereo ring with per-channel
// times ignores the mode and always interpolates; a mono ring goes by the mode even then.
engine::ProcessableAndProcessFunc BufferReaderAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    using F = engine::ProcessableAndProcessFunc;
    if (mBuffer == nullptr)
        return {};
    bool const stereo = mBuffer->getChannels() == 2;
    if (stereo && !mTimeIsScalar)
        return F::of(this, &BufferReaderAtomProcessor::processStereoFreq);
    switch (mInterpolationMode) {
    case 0:
        return stereo ? F::of(this, &BufferReaderAtomProcessor::processf<0, true>)
                      : F::of(this, &BufferReaderAtomProcessor::processf<0, false>);
    case 1:
        return stereo ? F::of(this, &BufferReaderAtomProcessor::processf<1, true>)
                      : F::of(this, &BufferReaderAtomProcessor::processf<1, false>);
    case 2:
        return stereo ? F::of(this, &BufferReaderAtomProcessor::processf<2, true>)
                      : F::of(this, &BufferReaderAtomProcessor::processf<2, false>);
    default:
        return {};
    }
}

// Audio thread. The rings were made on the object-manager thread before the message was sent: only a
// counted reference changes hands here.
void BufferReaderAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    bool const hasValue = arguments != nullptr && arguments->getCount() > 0;
    switch (id) {
    case SET_BUFFER_MESSAGE: {
        // The message's own references keep the rings alive, whatever became of their writer atom.
        auto const* rings = hasValue ? static_cast<SharedAudioBufferSet const*>(arguments->getPointer(0)) : nullptr;
        SharedAudioBuffer* next = rings != nullptr ? rings->ringOf(mVoiceIndex) : nullptr;
        // Taking the new reference before giving up the old one keeps the count above zero when
        // both are the same ring. A message without a ring leaves the reader with none.
        if (next != nullptr)
            next->incrementRefCount();
        if (mBuffer != nullptr)
            mBuffer->releaseFromAudioThread();
        mBuffer = next;
        break;
    }
    case INTERPOLATION_MODE_MESSAGE:
        if (!hasValue)
            return;
        mInterpolationMode = int32_t(arguments->getInt64(0));
        break;
    case OVERSAMPLE_MESSAGE:
        if (!hasValue)
            return;
        mOversample = arguments->getBool(0);
        break;
    default:
        return;
    }
    // The ring, its channel count and the mode decide what chooseProcessFunc returns, so a change
    // needs a new choice.
    reconfigureAndNotifyParent();
}

int64_t BufferReaderAtomProcessor::delayOf(float seconds) const {
    float const units = mRate * seconds;
    // NaN and times at or below the minimum give the minimum; beyond int64 the largest delay.
    if (!(units > float(mMinimumDelay)))
        return mMinimumDelay;
    // 9.2e18 lies just below 2^63, so the cast below cannot overflow. The ceiling is 2^31 - 1
    // whole samples with no fraction.
    if (units >= 9.2e18f)
        return INT64_C(0x7FFFFFFF00000000);
    return int64_t(units);
}

engine::AudioBuffer const* BufferReaderAtomProcessor::timeBuffer() const {
    engine::AudioBuffer const* time = const_cast<BufferReaderAtomProcessor*>(this)->getInputAudioBuffer(0);
    return time != nullptr ? time : engine::AudioOutport::getNullPort(1)->getBuffer();
}

// State 0 marks the buffer as constant, so clearing its first 8 floats is enough for a block of
// any length.
void BufferReaderAtomProcessor::silence(engine::AudioBuffer* out, uint32_t) {
    out->state = 0;
    std::memset(out->data(), 0, 32);
}

// Modes 0 and 1 share the whole-sample copy, which takes one delay for the block from the first
// time value and drops its fraction. Mode 2 interpolates and can follow a time that changes from
// sample to sample.
template <int INTERPOLATION, bool STEREO>
void BufferReaderAtomProcessor::processf(engine::Context const* context) {
    SharedAudioBuffer const* ring = mBuffer;
    engine::AudioBuffer* out = mOutport.getBuffer();
    uint32_t const frames = std::min(context->getLen(), out->frames);
    out->state = int32_t(out->channels);
    int64_t const n = int64_t(frames) * (mOversample ? 4 : 1);
    int64_t const W = ring->getWritePosition();
    int64_t const F = ring->getFilled();
    int64_t const mask = ring->getMask();
    int const step = STEREO ? 2 : 1;
    float const* samples = ring->samples();
    float* dst = out->data();
    engine::AudioBuffer const* T = timeBuffer();
    float const* times = T->data();
    auto const& table = engine::shared_constants::sinc_table_default;

    if constexpr (INTERPOLATION != 2) {
        int64_t const D = delayOf(times[0]) >> 32;
        // Silent only if the whole block lies before the oldest written float. For mono with n =
        // 512, D = 1000 and F = 512, the copy runs: its first 488 samples come from the stretch
        // startProcessing cleared, the last 24 are the first ones written.
        if (F < step * (D - n)) {
            silence(out, frames);
            return;
        }
        // Whole samples, 4 floats per step (the ring's mirror keeps each group in one piece); the
        // output holds n floats per channel rounded up to whole 32-byte blocks.
        int64_t const count = (n * step + 7) / 8 * 8;
        // May be negative, which the mask wraps: W = 100 and D = 600 in a mono ring of 1024 give
        // -500, read at 524.
        int64_t const start = W - step * D;
        for (int64_t k = 0; k < count; k += 4)
            std::memcpy(dst + k, samples + ((start + k) & mask), 4 * sizeof(float));
    } else {
        bool const constantTime = T->isCompressed();
        int64_t d = delayOf(times[0]);
        // One delay serves the whole block here, so one check can silence it; a varying time is
        // checked sample by sample below.
        if (constantTime && F < step * (d >> 32)) {
            silence(out, frames);
            return;
        }
        for (int64_t i = 0; i < n; ++i) {
            if (!constantTime)
                d = delayOf(times[mOversample ? i >> 2 : i]);
            int64_t const D = d >> 32;
            // The delay's fraction counts backwards in time and the phase forwards, hence the
            // complement: a fraction of 0.25 (0x40000000) gives 0xBFFFFFFF, just under 0.75.
            unsigned const phase = 0xFFFFFFFFu - unsigned(uint32_t(d));
            int const position = int((W + step * i - step * D) & mask);
            if constexpr (STEREO) {
                // F counts the floats of both channels, so a delay of 1000 samples needs 2000 of
                // them.
                if (F >= 2 * D) {
                    auto const pair = table.lookupInterleaved2(phase, samples, position, unsigned(mask + 1));
                    dst[2 * i] = pair.first;
                    dst[2 * i + 1] = pair.second;
                } else {
                    dst[2 * i] = 0.0f;
                    dst[2 * i + 1] = 0.0f;
                }
            } else {
                if (F >= D)
                    table.lookupWrapped(dst + i, phase, samples, position, unsigned(mask + 1));
                else
                    dst[i] = 0.0f;
            }
        }
    }
}

template void BufferReaderAtomProcessor::processf<0, false>(engine::Context const*);
template void BufferReaderAtomProcessor::processf<1, false>(engine::Context const*);
template void BufferReaderAtomProcessor::processf<2, false>(engine::Context const*);
template void BufferReaderAtomProcessor::processf<0, true>(engine::Context const*);
template void BufferReaderAtomProcessor::processf<1, true>(engine::Context const*);
template void BufferReaderAtomProcessor::processf<2, true>(engine::Context const*);

// Left and right have their own delays, read as a pair from the time input, so each may be silent
// or sounding independently of the other.
void BufferReaderAtomProcessor::processStereoFreq(engine::Context const* context) {
    SharedAudioBuffer const* ring = mBuffer;
    engine::AudioBuffer* out = mOutport.getBuffer();
    uint32_t const frames = std::min(context->getLen(), out->frames);
    out->state = int32_t(out->channels);
    int64_t const n = int64_t(frames) * (mOversample ? 4 : 1);
    int64_t const W = ring->getWritePosition();
    int64_t const F = ring->getFilled();
    int64_t const mask = ring->getMask();
    float const* samples = ring->samples();
    float* dst = out->data();
    engine::AudioBuffer const* T = timeBuffer();
    float const* times = T->data();
    // The state is the distance in floats between time values; 0, for a constant input, keeps
    // rereading the first pair.
    uint32_t const stride = uint32_t(T->state);
    auto const& table = engine::shared_constants::sinc_table_default;
    for (int64_t i = 0; i < n; ++i, times += stride) {
        int64_t const d[2] = {delayOf(times[0]), delayOf(times[1])};
        for (int lane = 0; lane < 2; ++lane) {
            int64_t const D = d[lane] >> 32;
            float value = 0.0f;
            if (F > 2 * D) {
                unsigned const phase = 0xFFFFFFFFu - unsigned(uint32_t(d[lane]));
                // The lookup yields both channels at this lane's delay, and only the lane's own
                // half is kept.
                auto const pair =
                    table.lookupInterleaved2(phase, samples, int((W + 2 * i - 2 * D) & mask), unsigned(mask + 1));
                value = lane == 0 ? pair.first : pair.second;
            }
            dst[2 * i + lane] = value;
        }
    }
}

} // namespace mvr::common_atoms
