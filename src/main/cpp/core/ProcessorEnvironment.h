#pragma once

#include <cstdint>

namespace engine {

// Two values handed through every processor creation; the engine core passes {0, 0} and reads neither
// (the polyphony processors take their voice count from the first).
class ProcessorEnvironment {
public:
    ProcessorEnvironment() = default;
    ProcessorEnvironment(unsigned int first, unsigned int second) : mFirst(first), mSecond(second) {}

    unsigned int getFirst() const { return mFirst; }
    unsigned int getSecond() const { return mSecond; }

private:
    uint32_t mFirst = 0;
    uint32_t mSecond = 0;
};

} // namespace engine
