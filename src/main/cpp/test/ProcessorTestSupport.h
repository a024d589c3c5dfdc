// Small scaffolding for processor tests: processors built from port types, audio sources with chosen
// contents, and bool event sources.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"

#include <initializer_list>
#include <memory>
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

// A bool discrete-parameter source. start() begins a block with the carried-over value; at() adds a
// change at a sample.
class BoolSource {
public:
    BoolSource() : mPort(25, 16) {}
    DiscreteParameterOutport* port() { return &mPort; }
    BoolSource& start(bool value) { return add(INT32_MIN, value, true); }
    BoolSource& at(unsigned sample, bool value) { return add(time_fx1616(sample * 256), value, false); }
    // A block that begins with no record at all.
    BoolSource& empty() {
        mPort.getEventBuffer()->clear();
        return *this;
    }

private:
    BoolSource& add(time_fx1616 time, bool value, bool first) {
        if (first)
            mPort.getEventBuffer()->clear();
        BoolEvent event;
        event.time = time;
        event.value = value;
        mPort.getEventBuffer()->appendRecord(&event);
        return *this;
    }
    DiscreteParameterOutport mPort;
};

// The (time, value) records of a bool outport.
inline std::vector<std::pair<time_fx1616, bool>> boolEvents(Outport* port) {
    std::vector<std::pair<time_fx1616, bool>> events;
    auto* buffer = static_cast<EventOutport*>(port)->getEventBuffer();
    for (unsigned i = 0; i < buffer->getCount(); ++i) {
        auto const* e = static_cast<BoolEvent const*>(buffer->getRecord(i));
        events.emplace_back(e->time, e->value);
    }
    return events;
}

} // namespace engine::test
