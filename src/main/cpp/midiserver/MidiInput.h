// The base of MIDI input port objects: one per input port number that the application or a track has
// used. Created on the MIDI provider's reader thread, opened and closed on its sender thread (and closed
// by the reader when the application's connection ends); a port object lives until the process ends.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

class MidiProvider;

namespace MidiSystem {

class MidiInput : public base::core::NonCopyable {
public:
    MidiInput(base::core::String const& name, MidiProvider* provider) : mName(name), mProvider(provider) {}
    virtual ~MidiInput() = default;

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    // Forgets the open state without closing.
    virtual void wasClosed() = 0;

    base::core::String const& getName() const { return mName; }
    MidiProvider* getProvider() const { return mProvider; }

private:
    base::core::String mName;
    MidiProvider* mProvider;
};

} // namespace MidiSystem
