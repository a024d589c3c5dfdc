// Small scaffolding for processor tests: processors built from port types (as they are or ready to
// run), audio sources with chosen contents, bool and other event sources the test fills chunk by chunk,
// and readers of what processors wrote.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"

#include <climits>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::test {

template <typename T>
std::unique_ptr<T> makeProcessor(PortList in, PortList out, int level = 0) {
    return createProcessor<T>(std::move(in), std::move(out), level);
}

inline AudioBuffer* bufferOf(Outport* port) {
    return static_cast<AudioOutport*>(port)->getBuffer();
}

// A compressed source: its pattern repeats frame (one value per channel).
inline void setCompressed(AudioOutport& port, std::initializer_list<float> frame) {
    AudioBuffer* b = port.getBuffer();
    unsigned c = 0;
    for (float v : frame)
        b->data()[c++] = v;
    b->afterWrite(true);
}

// A full source of frames x channels from f(frame, channel).
template <typename F>
void setFull(AudioOutport& port, unsigned frames, F f) {
    AudioBuffer* b = port.getBuffer();
    unsigned channels = b->getChannels();
    for (unsigned i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            b->data()[i * channels + c] = f(i, c);
    b->afterWrite(false);
}

// The same with its process function chosen, ready to run.
template <typename T>
std::unique_ptr<T> makeConfiguredProcessor(PortList in, PortList out, int oversampling = 0) {
    std::unique_ptr<T> p = makeProcessor<T>(std::move(in), std::move(out), oversampling);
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
    return bufferOf(p->getOutport(index));
}

// A bool discrete-parameter source written block by block: start() begins a block with the carried-over
// value, at() adds a change at a sample, empty() leaves a block without any record.
class BoolSource {
public:
    BoolSource() : mSource(25) {}
    Outport* port() { return mSource.port(); }
    BoolSource& start(bool value) {
        empty();
        mSource.add(boolEventAt(INT32_MIN, value));
        return *this;
    }
    BoolSource& at(unsigned sample, bool value) {
        mSource.add(boolEventAt(time_fx1616(sample * 256), value));
        return *this;
    }
    BoolSource& empty() {
        mSource.buffer()->clear();
        return *this;
    }

private:
    EventSource<BoolEvent> mSource;
};

// The (time, value) records of a bool outport.
inline std::vector<std::pair<time_fx1616, bool>> boolEvents(Outport* port) {
    std::vector<std::pair<time_fx1616, bool>> events;
    for (BoolEvent const& e : eventsOf<BoolEvent>(port))
        events.emplace_back(e.time, e.value);
    return events;
}

} // namespace engine::test
