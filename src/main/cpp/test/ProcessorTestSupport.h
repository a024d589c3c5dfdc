// Building processors straight from a specification and feeding them from outports the test fills.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine::test {

template <typename T>
std::unique_ptr<T> makeProcessor(PortList&& in, PortList&& out, int oversampling = 0) {
    ProcessorSpecification spec(processorCreator<T>(), std::move(in), std::move(out), oversampling);
    std::unique_ptr<T> p(static_cast<T*>(spec.createInstance(ProcessorEnvironment())));
    p->configureProcessFunc();
    return p;
}

inline Context makeContext(unsigned len, double rate = 48000) {
    Context c;
    c.setSampleRate(rate);
    c.setLen(len);
    return c;
}

inline BoolEvent boolEventAt(time_fx1616 time, bool value) {
    BoolEvent e;
    e.time = time;
    e.value = value;
    return e;
}

// An audio outport the test writes: a constant (compressed) or samples (full, frame-interleaved).
class AudioSource {
public:
    AudioSource(unsigned frames, unsigned channels) : mOutport(frames, channels) {}
    AudioOutport* port() { return &mOutport; }
    AudioBuffer* buffer() { return mOutport.getBuffer(); }
    void setConstant(float value) {
        AudioBuffer* b = buffer();
        for (unsigned i = 0; i < AudioBuffer::PATTERN_SLOTS; ++i)
            b->data()[i] = value;
        b->afterWrite(true);
    }
    void setSamples(std::vector<float> const& samples) {
        AudioBuffer* b = buffer();
        std::memcpy(b->data(), samples.data(), samples.size() * sizeof(float));
        b->afterWrite(false);
    }

private:
    AudioOutport mOutport;
};

// An event or discrete-parameter outport the test fills chunk by chunk.
template <typename E, bool DISCRETE = true>
class EventSource {
public:
    explicit EventSource(PortType type) : mOutport(type, 64) {}
    Outport* port() { return &mOutport; }
    EventBuffer<E>* buffer() { return static_cast<EventBuffer<E>*>(mOutport.getEventBuffer()); }
    // Next chunk: a discrete port keeps its last value as the carried record.
    void nextChunk() {
        if constexpr (DISCRETE)
            mOutport.clear();
        else
            buffer()->clear();
    }
    void add(E const& event) { buffer()->addEvent(event); }

private:
    std::conditional_t<DISCRETE, DiscreteParameterOutport, EventOutport> mOutport;
};

template <typename E>
std::vector<E> eventsOf(Outport* outport) {
    auto const* buffer = static_cast<EventBufferBase const*>(outport->getEffectiveBuffer());
    std::vector<E> events;
    for (unsigned i = 0; buffer != nullptr && i < buffer->getCount(); ++i)
        events.push_back(*static_cast<E const*>(buffer->getRecord(i)));
    return events;
}

// The events of this chunk, without a discrete port's carried value (time INT_MIN).
template <typename E>
std::vector<E> newEventsOf(Outport* outport) {
    std::vector<E> events = eventsOf<E>(outport);
    if (!events.empty() && events.front().time == INT_MIN)
        events.erase(events.begin());
    return events;
}

inline AudioBuffer* audioOf(Processor* p, unsigned index = 0) {
    return static_cast<AudioOutport*>(p->getOutport(index))->getBuffer();
}

} // namespace engine::test
