// Outports own the buffer their processor writes each chunk (an audio buffer or an event buffer); proxy
// outports own none and forward to a target, so that a node can expose an inner processor's output as its
// own and re-point it between chunks. The effective outport of an outport is the last one of its chain of
// targets, and readers that go through it see a re-pointed proxy at their next read.
// Created, connected and re-pointed on the thread that applies node changes; read and written by the
// chosen process functions during the chunk. Nothing here locks.
#pragma once

#include "base/core/Object.h"

#include <cstdint>

namespace engine {

class Outport : public base::core::NonCopyable, public base::core::NonMovable {
public:
    virtual ~Outport() = default;

    // Walks from this outport along the targets to the first one with a buffer: true when that one
    // forwards no further.
    virtual bool resolvesToBuffer() const;

    // This outport's own buffer (null in a proxy), as the untyped pointer inports cache.
    void* getOwnBuffer() const { return mBuffer; }
    Outport const* getNext() const { return mNext; }
    Outport const* getEffectiveOutport() const;
    // The own buffer when set, else the buffer of the effective outport. Inline: every reader of every
    // chunk asks it.
    void* getEffectiveBuffer() const { return mBuffer != nullptr ? mBuffer : getEffectiveOutport()->mBuffer; }
    // The record count of the effective event buffer; 0 when the chain ends without a buffer.
    uint16_t getNumEvents() const;
    // Whether this outport is start or lies on start's chain of targets.
    bool isPartOfProxyConnectionChain(Outport const* start) const;

protected:
    Outport() = default;

    void* mBuffer = nullptr;
    Outport const* mNext = nullptr;
};

} // namespace engine
