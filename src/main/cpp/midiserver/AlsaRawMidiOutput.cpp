/*
 * Turns packed MIDI messages into the bytes of a raw port. A successful open() sets the library
 * pointer and the handle, and both send methods return early while the handle is null. They write
 * through write() and share mRunningStatus, which decides whether the next message may leave out
 * its status byte.
 */
#include "src/main/cpp/midiserver/AlsaRawMidiOutput.h"

#include "base/core/StandardStreams.h"
#include "base/core/String.h"
#include "src/main/cpp/midiserver/AlsaRawMidiApi.h"

#include <cstring>
#include <string>

namespace MidiSystem {

AlsaRawMidiOutput::~AlsaRawMidiOutput() {
    close();
}

bool AlsaRawMidiOutput::open() {
    if (isOpen())
        return true;
    AlsaRawMidiApi& api = AlsaRawMidiApi::_instance;
    // An index is good only for the list it was looked up in, so the lookup and the read of the id
    // share one lock.
    api.lock();
    bool opened = false;
    int index = getIndexForMidiDevice(getName());
    if (index >= 0) {
        // Set before the release store of the handle, so that a thread which loads a non-null
        // handle also sees the library.
        mLibrary = api.getLibrary();
        snd_rawmidi_t* handle = nullptr;
        opened = mLibrary->rawmidiOpen(&handle, api.getOutputId(index).getStdString().c_str(), false) >= 0;
        if (opened)
            mHandle.store(handle, std::memory_order_release);
    }
    api.unlock();
    return opened;
}

void AlsaRawMidiOutput::close() {
    // The exchange gives the handle to one caller alone; a second close(), or the destructor after
    // close(), finds null and returns.
    snd_rawmidi_t* handle = mHandle.exchange(nullptr);
    if (!handle)
        return;
    mLibrary->rawmidiDrain(handle);
    mLibrary->rawmidiClose(handle);
}

void AlsaRawMidiOutput::flush() {
    if (snd_rawmidi_t* handle = mHandle.load(std::memory_order_acquire))
        mLibrary->rawmidiDrain(handle);
}

bool AlsaRawMidiOutput::write(uint8_t const* bytes, size_t count) {
    ssize_t result = mLibrary->rawmidiWrite(mHandle.load(std::memory_order_acquire), bytes, count);
    if (result < 0) {
        base::core::OutputStream* error = base::core::getError();
        error->writeLine(
            base::core::String(std::string("MIDI out error: ") + std::strerror(static_cast<int>(-result))));
        error->flush();
        return false;
    }
    return true;
}

// With nothing in between, 0x403C90 goes out as 90 3C 40, and a following 0x003C90 as 3C 00 only.
void AlsaRawMidiOutput::sendShortMessage(int32_t message, int64_t) {
    if (!isOpen())
        return;
    int32_t const s = message & 0xFF;
    uint8_t const bytes[3] = {static_cast<uint8_t>(s), static_cast<uint8_t>(message >> 8),
                              static_cast<uint8_t>(message >> 16)};
    bool const twoByte = s >= 0xC0 && s <= 0xDF;
    if (s >= 0xF8 || s == 0xF6) {
        write(bytes, 1);
        mRunningStatus = -1;
    } else if (s == mRunningStatus) {
        write(bytes + 1, twoByte ? 1 : 2);
    } else {
        bool written = write(bytes, twoByte || s == 0xF1 || s == 0xF3 ? 2 : 3);
        // A status that may not have reached the device is written again with the next message.
        if (s >= 0x80 && s <= 0xEF && written)
            mRunningStatus = s;
        else if (s >= 0x80)
            mRunningStatus = -1;
    }
}

void AlsaRawMidiOutput::sendSysexMessage(uint8_t* data, int32_t length, int64_t) {
    if (!isOpen())
        return;
    if (length > 0)
        write(data, static_cast<size_t>(length));
    // System exclusive data ends running status, so the next channel message must carry its status
    // byte again.
    mRunningStatus = -1;
}

} // namespace MidiSystem
