// The source side of every stretch worker: frames of one sample stream in the reading direction, and the
// transients a worker may align its grains to. Positions handed in are 32.32 source frames counted from
// the frame the engine started the reader at.
//
// Threads: used only inside the stretch tasks of one player (an "Audio Task" thread, or the rendering
// thread offline), one task at a time; no locks.
#pragma once

#include <cstdint>

namespace mvr::core {

class TimeStretchReader {
public:
    virtual ~TimeStretchReader() = default;

    // count frames of both channels from the reader's position; the pointers stay valid until the next
    // call. False is a read underrun: the position stays and the frames that were missing are zeros.
    virtual bool read(int count, float const*& left, float const*& right) = 0;
    // The next transient strictly after threshold, as 32.32 frames with a zero fraction, or INT64_MAX.
    // sourcePosition is the worker's position at the output frame blockOffset of the range being rendered.
    virtual int64_t getNextTransient(int64_t sourcePosition, int64_t threshold, int blockOffset) = 0;
    virtual void skip(int64_t frames) = 0;
};

} // namespace mvr::core
