/*
 * Condenses an observed outport into a shared-memory readout, once per call of collectData. The
 * constructor fixes the helper, the observed node and the port index; each collectData then looks
 * up the outport and the slot afresh and writes nothing without a slot. The event countdown and
 * the ring's write index live in the slot itself and are read back from it, while the spacing of
 * the waveform samples is kept in the node.
 */
#include "src/main/model-cpp/port/PortObserverNodes.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/port/PortObserver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::core {

namespace {

// Copies bytes, so the address needs neither the alignment nor the type of T.
template <typename T>
void put(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

template <typename T>
T get(unsigned char const* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The result passes into the observer node's unique_ptr. When it is null, readout gives null and
// the collectData methods write nothing.
EngineSharedMemoryHelperNode* createHelperNode(PortObserver const* observer) {
    EngineSharedMemoryHelper* helper = observer->getEngineSharedMemoryHelper();
    if (helper == nullptr)
        return nullptr;
    return dynamic_cast<EngineSharedMemoryHelperNode*>(helper->createEngineObjectNode());
}

// Scales to the int8 range: 0.5 gives 63.5 and is stored as 63, 1.5 is held at 127 and -1.5 at
// -128.
int8_t waveformSample(float x) {
    float scaled = x * 127.0f;
    // Only NaN differs from itself; it would pass through the clamp, and its conversion to an
    // integer is undefined.
    if (!(scaled == scaled))
        return 0;
    scaled = std::trunc(std::clamp(scaled, -128.0f, 127.0f));
    return int8_t(scaled);
}

} // namespace

// The observed node is looked up once, here, and not owned, so it must outlive the calls of
// collectData.
PortObserverNode::PortObserverNode(PortObserver const* observer)
    : EngineObjectNode(observer), mHelper(createHelperNode(observer)),
      mObserved(observer->getEngineObject() ? observer->getEngineObject()->getNode() : nullptr),
      mPortIndex(observer->getPortIndex()) {}

PortObserverNode::~PortObserverNode() = default;

engine::Outport* PortObserverNode::doGetOutportToObserve() const {
    // A negative index must stop here, before the casts to unsigned turn it into a huge one.
    if (mObserved == nullptr || mPortIndex < 0)
        return nullptr;
    // A component that counts its outports answers for no index beyond them; nodes that count none (or
    // are no components) check the index themselves.
    if (ComponentNode const* component = mObserved->asComponentNode()) {
        unsigned int const count = component->getNumOutPorts();
        if (count > 0 && unsigned(mPortIndex) >= count)
            return nullptr;
    }
    return mObserved->getOutport(unsigned(mPortIndex));
}

unsigned char* PortObserverNode::readout(uint32_t bytes) const {
    return mHelper ? static_cast<unsigned char*>(mHelper->getAddress(bytes)) : nullptr;
}

void EventPortObserverNode::collectData(engine::Context const*) {
    engine::Outport* outport = doGetOutportToObserve();
    unsigned char* slot = readout(READOUT_BYTES);
    if (outport == nullptr || slot == nullptr)
        return;
    uint32_t previous = get<uint32_t>(slot);
    // The old count comes from the slot, so ten chunks without events bring 10 down to 0. The test
    // for zero keeps the unsigned count from wrapping round.
    put<uint32_t>(slot, outport->getNumEvents() > 0 ? ACTIVE_COUNT : (previous > 0 ? previous - 1 : 0));
}

void DiscreteParameterPortObserverNode::collectData(engine::Context const*) {
    unsigned char* slot = readout(READOUT_BYTES);
    // Without an observed node the old value stays in the slot; with one whose port is not
    // discrete, 0 is written below.
    if (slot == nullptr || getObservedNode() == nullptr)
        return;
    // The value in force is the discrete port's last record: after a chunk without changes its one record
    // still holds it. Other ports carry no current value.
    auto const* outport = dynamic_cast<engine::DiscreteParameterOutport const*>(doGetOutportToObserve());
    auto const* buffer = outport ? static_cast<engine::EventBufferBase const*>(outport->getEffectiveBuffer()) : nullptr;
    int32_t value = 0;
    if (buffer != nullptr && buffer->getCount() > 0) {
        unsigned const last = buffer->getCount() - 1u;
        if (auto const* ints = dynamic_cast<engine::EventBuffer<engine::IntEvent> const*>(buffer))
            value = ints->getEvent(last)->value;
        else if (auto const* bools = dynamic_cast<engine::EventBuffer<engine::BoolEvent> const*>(buffer))
            value = bools->getEvent(last)->value ? 1 : 0;
    }
    put<int32_t>(slot, value);
}

void AudioPortObserverNode::collectData(engine::Context const* context) {
    auto* outport = dynamic_cast<engine::AudioOutport*>(doGetOutportToObserve());
    unsigned char* slot = readout(READOUT_BYTES);
    engine::AudioBuffer const* buffer = outport ? outport->getBuffer() : nullptr;
    if (buffer == nullptr || slot == nullptr)
        return;
    uint32_t channels = buffer->getChannels();
    // Buffers of doubles are reduced to their first frame: its signed values fill both the mean
    // and the peak fields, and the ring is left as it was.
    if (buffer->bytesPerSample == 8) {
        auto const* samples = reinterpret_cast<double const*>(buffer->data());
        float first = float(samples[0]), second = float(channels >= 2 ? samples[1] : samples[0]);
        put<float>(slot + 0, first);
        put<float>(slot + 4, second);
        put<float>(slot + 8, first);
        put<float>(slot + 12, second);
        put<uint8_t>(slot + CONSTANT_FLAG_OFFSET, buffer->isCompressed() ? 1 : 0);
        return;
    }
    uint32_t frames = std::min(context->getLen(), buffer->getFrames());
    // A single channel fills both halves of each pair, so a reader finds two channels either way.
    if (channels == 1) {
        float mean = buffer->mean(frames), peak = buffer->maxabs(frames);
        put<float>(slot + 0, mean);
        put<float>(slot + 4, mean);
        put<float>(slot + 8, peak);
        put<float>(slot + 12, peak);
    } else {
        std::pair<float, float> mean = buffer->meanStereo(frames), peak = buffer->maxabsStereo(frames);
        put<float>(slot + 0, mean.first);
        put<float>(slot + 4, mean.second);
        put<float>(slot + 8, peak.first);
        put<float>(slot + 12, peak.second);
    }
    // The modulo bounds whatever the slot held, so ring writes stay within bytes 18 to 1041, just
    // below the flag at 1042.
    uint16_t index = uint16_t(get<uint16_t>(slot + 16) % RING_SIZE);
    // Frame i is read at i * stride, which takes the first channel only; a stride of 0 would read
    // the same sample for each frame.
    unsigned stride = unsigned(buffer->state);
    for (uint32_t i = 0; i < frames; ++i) {
        // The countdown runs on across chunks and keeps the spacing even. With chunks of 64
        // frames, the first writes at frame 0 and ends with 36 left, so the next writes at its
        // frame 36, which is 100 frames later.
        if (mWaveformCountdown <= 0) {
            // Advancing before the write makes the stored index name the newest sample; after 1023
            // it returns to 0.
            index = uint16_t((index + 1) % RING_SIZE);
            put<uint16_t>(slot + 16, index);
            put<int8_t>(slot + RING_OFFSET + index, waveformSample(buffer->data()[size_t(i) * stride]));
            mWaveformCountdown += FRAMES_PER_SAMPLE;
        }
        --mWaveformCountdown;
    }
    put<uint8_t>(slot + CONSTANT_FLAG_OFFSET, buffer->isCompressed() ? 1 : 0);
}

} // namespace mvr::core
