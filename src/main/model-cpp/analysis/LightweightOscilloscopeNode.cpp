/*
 * Reduces audio signals to min/max points and hands them to a reader through shared memory. Each
 * chunk, processf works out how many points fit, accumulate folds samples into the ring, and
 * sendToShm copies the captured points out once the reader has released the record. Free running
 * offers the latest points continually; otherwise the state goes from WAITING through CAPTURING to
 * COMPLETE and back. Messages and connections change the number of signals, the ring and the
 * inputs between chunks.
 */
#include "src/main/model-cpp/analysis/LightweightOscilloscopeNode.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/analysis/LightweightOscilloscopeAtom.h"
#include "src/main/model-cpp/analysis/ReadoutInputs.h"

#include <algorithm>
#include <cstring>

namespace mvr::core {

namespace {

constexpr engine::PortType MONO_AUDIO = 0;
constexpr engine::PortType TRIGGER_EVENTS = 8;
constexpr engine::PortType INTEGER_EVENTS = 24;
constexpr engine::PortType BOOLEAN_EVENTS = 25;

engine::EventBufferBase const* eventsOf(engine::Outport const* port) {
    return port != nullptr ? static_cast<engine::EventOutport const*>(port)->getEventBuffer() : nullptr;
}

} // namespace

// The count is clamped because it bounds the loops over mInputs and mPoint, which have room for
// four signals.
LightweightOscilloscopeNode::LightweightOscilloscopeNode(LightweightOscilloscopeAtom const* atom)
    : SharedMemoryAnalysisAtomNode(atom), mSignals(std::clamp<int>(atom->getSignalsCount(), 1, MAX_SIGNALS)) {
    if (getHelperNode() != nullptr && getHelperNode()->hasAddress())
        mRing.reset(makeRing(getHelperNode()->getAvailableBytes()));
}

LightweightOscilloscopeNode::Ring* LightweightOscilloscopeNode::makeRing(uint64_t availableBytes) {
    // The smallest usable size is 16 + 8 = 24 bytes; 1040 bytes give (1040 - 16) / 8 = 128 points.
    // The check also keeps the unsigned subtraction from wrapping.
    if (availableBytes < HEADER_BYTES + sizeof(Point))
        return nullptr;
    return new Ring(size_t((availableBytes - HEADER_BYTES) / sizeof(Point)));
}

LightweightOscilloscopeNode::~LightweightOscilloscopeNode() = default;

engine::PortType LightweightOscilloscopeNode::getInPortType(unsigned int index) const {
    if (index < unsigned(mSignals))
        return MONO_AUDIO;
    // With two signals, inports 2, 3 and 4 are the switch, the trigger and the samples per point.
    switch (index - unsigned(mSignals)) {
    case 0:
        return BOOLEAN_EVENTS;
    case 1:
        return TRIGGER_EVENTS;
    case 2:
        return INTEGER_EVENTS;
    default:
        QUENDA_ILLEGAL_STATE("Invalid port index");
    }
    return NO_PORT_TYPE;
}

void LightweightOscilloscopeNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index >= unsigned(mSignals) + 3) {
        QUENDA_ILLEGAL_STATE("Invalid port index");
        return;
    }
    // The inputs are kept by role: signals first, then the three control inputs after the last signal.
    unsigned const slot = index < unsigned(mSignals) ? index : MAX_SIGNALS + (index - unsigned(mSignals));
    // With two signals, inport 3 goes to slot 4 + (3 - 2) = 5. The control slots thus stay fixed
    // whatever the number of signals.
    mInputs[slot] = outport;
    // processf updates this setting only while the input is connected, so the last value would
    // otherwise persist.
    if (slot == MAX_SIGNALS + 2 && outport == nullptr)
        mSamplesPerPoint = DEFAULT_SAMPLES_PER_POINT;
    reconfigureAndNotifyParent();
}

void LightweightOscilloscopeNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_SIGNALS_COUNT && arguments != nullptr && arguments->getCount() > 0) {
        mSignals = std::clamp<int>(arguments->getInt(0), 1, MAX_SIGNALS);
        reconfigureAndNotifyParent();
        return;
    }
    if (message == SET_RING) {
        Ring* const ring =
            arguments != nullptr && arguments->getCount() > 0 ? static_cast<Ring*>(arguments->getPointer(0)) : nullptr;
        // Ownership is released first, so the reset below has nothing to delete on the audio
        // thread.
        if (mRing != nullptr)
            NodeManager::retire(mRing.release());
        mRing.reset(ring);
        // The next chunk sizes its capture for the new ring.
        mRingItems = 0;
        return;
    }
    SharedMemoryAnalysisAtomNode::onMessage(message, arguments);
}

engine::ProcessableAndProcessFunc LightweightOscilloscopeNode::chooseProcessFunc(engine::ProcessableOptions*) {
    // Only the signals are required; each of the three control inputs may stay unconnected.
    bool const connected = std::all_of(mInputs, mInputs + mSignals, [](auto const* input) { return input != nullptr; });
    if (connected && isUpdatedByEngine())
        return engine::ProcessableAndProcessFunc::of(this, &LightweightOscilloscopeNode::processf);
    restart();
    return {};
}

void LightweightOscilloscopeNode::startProcessing() {
    SharedMemoryAnalysisAtomNode::startProcessing();
    restart();
}

// Abandons the current capture and starts a new generation. The write index and the ring's
// contents can stay, since sendToShm counts back from the write index and mAvailable is 0.
void LightweightOscilloscopeNode::restart() {
    ++mGeneration;
    mPosition = 0;
    mNextPoint = mSamplesPerPoint;
    mState = WAITING;
    mAvailable = 0;
    mStartNewPoint = true;
}

void LightweightOscilloscopeNode::trigger() {
    // A trigger during a capture, or before a finished one has been delivered, is ignored.
    if (mState != WAITING)
        return;
    restart();
    mState = CAPTURING;
    std::fill(mPoint, mPoint + MAX_SIGNALS, readout::Extremes{});
}

// Folds frames from up to but excluding to into the current point of each signal. With fillOnce it
// stops at the frame that fills the capture; without it, new points keep overwriting the oldest.
void LightweightOscilloscopeNode::accumulate(engine::Context const* context, uint32_t from, uint32_t to,
                                             bool fillOnce) {
    (void)context;
    for (uint32_t frame = from; frame < to; ++frame) {
        for (int s = 0; s < mSignals; ++s) {
            engine::AudioBuffer const* buffer = static_cast<engine::AudioOutport const*>(mInputs[s])->getBuffer();
            // A stride of 0 reads the first value for every frame of a compressed buffer. A
            // missing buffer counts as silence.
            size_t const stride = buffer == nullptr || buffer->isCompressed() ? 0 : size_t(buffer->state);
            float const sample = buffer != nullptr ? buffer->data()[frame * stride] : 0.0f;
            mPoint[s].take(sample, mStartNewPoint);
        }
        mStartNewPoint = false;
        // At 128 samples per point, the 128th sample brings the position to 128 and closes the
        // point.
        if (++mPosition < mNextPoint)
            continue;
        // A changed samples-per-point setting takes effect here, from the next point on; the point
        // in progress keeps its old end.
        mNextPoint += mSamplesPerPoint;
        for (int s = 0; s < mSignals; ++s) {
            // One point per signal is stored in turn, which gives the interleaved order the record
            // needs. The index wraps at the part of the ring in use, not at its allocated size.
            mRing->points[size_t(mWriteIndex)] = Point{mPoint[s].min, mPoint[s].max};
            mWriteIndex = (mWriteIndex + 1) % mRingItems;
        }
        mStartNewPoint = true;
        mAvailable = std::min(mCapacity, mAvailable + 1);
        if (fillOnce && mAvailable == mCapacity) {
            mState = COMPLETE;
            return;
        }
    }
}

// Copies the capture out and returns true, or returns false and leaves the record untouched while
// the reader still holds it.
bool LightweightOscilloscopeNode::sendToShm(unsigned char* record) {
    // The reader's release of the last capture (its store of 0) before anything is copied over it.
    if (__atomic_load_n(record, __ATOMIC_ACQUIRE) != 0)
        return false;
    __atomic_store_n(record, uint8_t(1), __ATOMIC_RELAXED);
    record[1] = mFreeRunning ? 1 : 0;
    std::memcpy(record + 8, &mAvailable, sizeof mAvailable);
    std::memcpy(record + 12, &mGeneration, sizeof mGeneration);
    int32_t const items = mAvailable * mSignals;
    for (int32_t i = 0; i < items; ++i) {
        // Finds the oldest point first: with 8 items in use, write index 2 and 6 to send, it
        // starts at (2 - 6 + 8) % 8 = 4. Adding mRingItems keeps the remainder from being
        // negative.
        int32_t const at = (mWriteIndex - items + i + mRingItems) % mRingItems;
        std::memcpy(record + HEADER_BYTES + size_t(i) * sizeof(Point), &mRing->points[size_t(at)], sizeof(Point));
    }
    // Everything above is visible to a reader that sees the 2.
    __atomic_store_n(record, uint8_t(2), __ATOMIC_RELEASE);
    return true;
}

// Audio thread.
void LightweightOscilloscopeNode::processf(engine::Context const* context) {
    // Only the header is asked for at first, because the reader's request in it helps decide the
    // full size.
    auto* header = static_cast<unsigned char*>(getRecord(HEADER_BYTES));
    if (header == nullptr || getHelperNode() == nullptr || mRing == nullptr)
        return;
    uint32_t request;
    std::memcpy(&request, header + 4, sizeof request);
    // The points must fit after the record's 16 bytes inside the block, whose size the application keeps
    // in the header word before the record (the size counts the header itself).
    uint64_t word;
    std::memcpy(&word, header - 8, sizeof word);
    uint64_t const block = word & 0xFFFFFFu;
    // A block of 8 bytes or less counts as empty, so the subtraction cannot wrap.
    uint64_t const available = std::min(getHelperNode()->getAvailableBytes(), block > 8 ? block - 8 : 0);
    if (available < HEADER_BYTES)
        return;
    uint64_t const room = (available - HEADER_BYTES) / (8 * uint64_t(mSignals));
    // The tightest of three bounds wins. For two signals, a 1048-byte block leaves 1040 bytes and
    // room for 1024 / 16 = 64 points each; a 128-item ring also allows 64, so a request for 50
    // gives 50 and one for 100 gives 64. A request of 0 ends the chunk below.
    auto const capacity = int32_t(std::min<uint64_t>({request, room, mRing->items / uint64_t(mSignals)}));
    if (capacity == 0)
        return;
    auto* record = static_cast<unsigned char*>(getRecord(HEADER_BYTES + uint64_t(capacity) * mSignals * 8));
    if (record == nullptr)
        return;
    if (mRingItems != capacity * mSignals) {
        mCapacity = capacity;
        mRingItems = capacity * mSignals;
        std::fill(mRing->points.get(), mRing->points.get() + mRingItems, Point{0.0f, 0.0f});
        ++mGeneration;
        mWriteIndex = 0;
        // The first capture after this reset starts at once, without a trigger.
        mState = CAPTURING;
        mAvailable = 0;
        mStartNewPoint = true;
    }
    if (mInputs[MAX_SIGNALS + 2] != nullptr)
        mSamplesPerPoint = std::max(1, readout::lastValue(mInputs[MAX_SIGNALS + 2]));
    // Without a switch input the last mode stays in force, which is free running from
    // construction.
    if (mInputs[MAX_SIGNALS] != nullptr) {
        mFreeRunning = readout::lastValue(mInputs[MAX_SIGNALS], true) != 0;
        if (mFreeRunning)
            mState = CAPTURING;
    }
    uint32_t const frames = context->getLen();
    if (mFreeRunning) {
        accumulate(context, 0, frames, false);
        // The result can be ignored: if the reader is not ready, the ring keeps rolling and the
        // next chunk offers newer points.
        sendToShm(record);
        return;
    }
    engine::EventBufferBase const* triggers = eventsOf(mInputs[MAX_SIGNALS + 1]);
    if (triggers == nullptr)
        return;
    // A finished capture is held, and no new one begins, until the reader has taken it.
    if (mState == COMPLETE) {
        if (!sendToShm(record))
            return;
        mState = WAITING;
    }
    unsigned nextTrigger = 0;
    uint32_t frame = 0;
    while (frame < frames) {
        if (mState == WAITING) {
            while (nextTrigger < triggers->getCount() && uint32_t(triggers->getTimeAt(nextTrigger) >> 8) < frame)
                ++nextTrigger;
            if (nextTrigger == triggers->getCount())
                return;
            // Event times count 1/256 frames: 640 >> 8 is frame 2. A time before the chunk is
            // taken as frame 0.
            frame = uint32_t(std::max(0, triggers->getTimeAt(nextTrigger++) >> 8));
            if (frame >= frames)
                return;
            trigger();
        }
        uint32_t const before = frame;
        // One frame at a time, so that the state is checked after each and the loop ends right
        // where the capture fills.
        accumulate(context, frame, frame + 1, true);
        frame = before + 1;
        if (mState == COMPLETE)
            break;
    }
    bool const complete = mState == COMPLETE;
    // Captures longer than half a second are also shown while they fill. At 48000 Hz, 1000 points
    // of 128 samples last about 2.7 s and are offered each chunk; 100 points last about 0.27 s and
    // go out only when complete, at the start of a later chunk.
    if (double(mCapacity) * mSamplesPerPoint / context->getSampleRate() > 0.5 && sendToShm(record) && complete)
        mState = WAITING;
}

} // namespace mvr::core
