// An ALSA raw MIDI output port object: writes each message at once, in blocking mode, with running
// status for repeated channel messages. It has no timing of its own: the output queue that wraps it
// (MidiOutputQueue) calls it when a message is due, on the queue's thread.
#pragma once

#include "src/main/cpp/midiserver/AlsaRawMidiLibrary.h"
#include "src/main/cpp/midiserver/MidiOutput.h"

#include <atomic>

namespace MidiSystem {

class AlsaRawMidiOutput : public MidiOutput {
public:
    AlsaRawMidiOutput(base::core::String const& name, MidiProvider* provider) : MidiOutput(name, provider) {}
    ~AlsaRawMidiOutput() override;

    bool open() override;
    // Drains (waits until everything is sent), then closes.
    void close() override;
    bool isOpen() override { return mHandle.load(std::memory_order_acquire) != nullptr; }
    // The time is not used: the bytes are written at once.
    void sendShortMessage(int32_t message, int64_t time) override;
    // Writes the bytes; the block stays the caller's.
    void sendSysexMessage(uint8_t* data, int32_t length, int64_t time) override;
    void flush() override;
    bool hasRealtimeSystemSequencer() override { return false; }
    void wasClosed() override { mHandle.store(nullptr, std::memory_order_release); }

private:
    // False (and a line on standard error) when the write failed.
    bool write(uint8_t const* bytes, size_t count);

    std::atomic<snd_rawmidi_t*> mHandle{nullptr};
    AlsaRawMidiLibrary* mLibrary = nullptr;
    // The status byte last written, -1 for none.
    int32_t mRunningStatus = -1;
};

} // namespace MidiSystem
