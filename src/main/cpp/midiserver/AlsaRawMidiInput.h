// An ALSA raw MIDI input port object. Opening looks the port's name up in the back-end's input list,
// opens that device in blocking mode and starts a reader thread ("ALSA RawMidiInput", priority 0) that
// reads whatever has arrived, stamps it with one time taken right after the read, and parses it into
// messages for the port's dispatcher. Closing cancels the reader in its blocking read and joins it.
//
// Threads: open and close on the MIDI provider's sender thread (or its reader, when the application's
// connection ends); the reader thread alone touches the parser.
#pragma once

#include "base/core/Thread.h"
#include "src/main/cpp/midiserver/AlsaRawMidiLibrary.h"
#include "src/main/cpp/midiserver/MidiInput.h"
#include "src/main/cpp/midiserver/MidiInputParser.h"

#include <atomic>
#include <memory>

namespace MidiSystem {

class AlsaRawMidiInput : public MidiInput {
public:
    static constexpr size_t READ_SIZE = 65536;

    AlsaRawMidiInput(base::core::String const& name, MidiProvider* provider, int32_t port);
    ~AlsaRawMidiInput() override;

    bool open() override;
    void close() override;
    bool isOpen() override { return mHandle.load(std::memory_order_acquire) != nullptr; }
    void wasClosed() override { mHandle.store(nullptr, std::memory_order_release); }

private:
    class ReaderThread;

    void run();
    // One blocking read and its parse.
    void readInput();
    void stopReader();

    std::atomic<snd_rawmidi_t*> mHandle{nullptr};
    // The library the handle was opened with.
    AlsaRawMidiLibrary* mLibrary = nullptr;
    std::atomic<bool> mStop{false};
    base::core::SmartPtr<base::core::Thread> mReader;
    MidiInputParser mParser;
    std::unique_ptr<uint8_t[]> mReadBuffer;
};

} // namespace MidiSystem
