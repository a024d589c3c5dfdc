// The value of a discrete value atom as a discrete-parameter event stream: the outport starts with the
// initial value at time 0 and, per block, carries the last value over and adds {0, value} when the value
// changed. Built on the object-manager thread; publish on the audio thread.
#pragma once

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"

namespace mvr::core {

template <typename Event>
class ValueChangeOutport : public engine::DiscreteParameterOutport {
public:
    using Value = decltype(Event::value);

    ValueChangeOutport(engine::PortType type, Value initial) : DiscreteParameterOutport(type, CAPACITY), mLast(initial) {
        append(initial);
    }

    void publish(Value value) {
        clear();
        if (value == mLast)
            return;
        mLast = value;
        append(value);
    }

private:
    static constexpr unsigned int CAPACITY = 8;

    void append(Value value) {
        Event event;
        event.time = 0;
        event.value = value;
        getEventBuffer()->appendRecord(&event);
    }

    Value mLast;
};

} // namespace mvr::core
