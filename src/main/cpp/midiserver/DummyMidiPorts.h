// Dummy MIDI ports: port names that the application declares (messages 32 and 33 of the provider
// connection) for ports that carry no MIDI of their own. A port object made for a dummy name opens and
// closes like any other; a dummy input receives only simulated input, a dummy output writes nothing.
//
// The name lists are used by the provider's reader thread and its writer loop under
// dummyPortNamesSpinMutex.
#pragma once

#include "base/core/Mutex.h"
#include "base/core/String.h"
#include "src/main/cpp/midiserver/MidiInput.h"
#include "src/main/cpp/midiserver/MidiOutput.h"

#include <atomic>
#include <vector>

namespace MidiSystem {

extern base::core::SpinMutex dummyPortNamesSpinMutex;

class DummyMidiInput : public MidiInput {
public:
    DummyMidiInput(base::core::String const& name, int32_t port) : MidiInput(name, nullptr, port) {}
    bool open() override {
        mOpen.store(true, std::memory_order_release);
        return true;
    }
    void close() override { mOpen.store(false, std::memory_order_release); }
    bool isOpen() override { return mOpen.load(std::memory_order_acquire); }
    void wasClosed() override { mOpen.store(false, std::memory_order_release); }

private:
    std::atomic<bool> mOpen{false};
};

class DummyMidiOutput : public MidiOutput {
public:
    DummyMidiOutput(base::core::String const& name, MidiProvider* provider) : MidiOutput(name, provider) {}
    bool open() override {
        mOpen.store(true, std::memory_order_release);
        return true;
    }
    void close() override { mOpen.store(false, std::memory_order_release); }
    bool isOpen() override { return mOpen.load(std::memory_order_acquire); }
    void sendShortMessage(int32_t, int64_t) override {}
    void sendSysexMessage(uint8_t*, int32_t, int64_t) override {}
    void flush() override {}
    bool hasRealtimeSystemSequencer() override { return false; }
    void wasClosed() override { mOpen.store(false, std::memory_order_release); }

private:
    std::atomic<bool> mOpen{false};
};

// Appends each name not yet listed; every append marks the names changed.
void addDummyInputAndOutputNames(std::vector<base::core::String> const& inputNames,
                                 std::vector<base::core::String> const& outputNames);
// Removes every listed name that occurs in the arguments, keeping the order of the rest; every removal
// marks the names changed. Port objects already made for removed names stay.
void removeDummyInputAndOutputNames(std::vector<base::core::String> const& inputNames,
                                    std::vector<base::core::String> const& outputNames);
// When the names changed since the last call: appends all dummy names to the two lists, clears the mark
// and returns true; otherwise false.
bool listDummyInputsAndOutputNames(std::vector<base::core::String>& inputNames,
                                   std::vector<base::core::String>& outputNames);
// A new port object for a dummy name; null when `name` is not one.
MidiInput* createDummyMidiInput(base::core::String const& name, int32_t port, MidiProvider* provider);
MidiOutput* createDummyMidiOutput(base::core::String const& name, int32_t port, MidiProvider* provider);

} // namespace MidiSystem
