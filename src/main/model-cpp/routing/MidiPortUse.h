// One use of a MIDI input or output port of the MIDI provider, taken by open() and given back by close()
// or destruction; the provider opens a port at its first use and closes it at its last. Object-manager
// thread (the nodes that hold one open at construction and close at destruction).
#pragma once

#include "base/core/String.h"

#include <cstdint>

namespace mvr::core {

class MidiPortUse {
public:
    enum class Direction { Input, Output };

    MidiPortUse(Direction direction, base::core::String const& name, int32_t index)
        : mDirection(direction), mName(name), mIndex(index) {}
    ~MidiPortUse() { close(); }
    MidiPortUse(MidiPortUse const&) = delete;
    MidiPortUse& operator=(MidiPortUse const&) = delete;

    void open();
    void close();
    bool isOpen() const { return mOpen; }
    int32_t getIndex() const { return mIndex; }
    base::core::String const& getName() const { return mName; }

private:
    Direction mDirection;
    base::core::String mName;
    int32_t mIndex;
    bool mOpen = false;
};

} // namespace mvr::core
