// One record on the MIDI provider's queues: MIDI to send to an output port, a port to open or close,
// or MIDI received on an input port for the application. Made by any thread (the audio thread and the
// ALSA input threads among them), consumed and deleted by the one consumer of its queue.
#pragma once

#include <cstddef>
#include <cstdint>

struct MidiProviderMessage {
    // Kinds on MIDI_SENDER_QUEUE.
    static constexpr int32_t SEND_SYSEX = 0;
    static constexpr int32_t SEND_SHORT = 1;
    static constexpr int32_t OPEN_OUTPUT = 2;
    static constexpr int32_t CLOSE_OUTPUT = 3;
    static constexpr int32_t OPEN_INPUT = 4;
    static constexpr int32_t CLOSE_INPUT = 5;
    // Kinds on MIDI_RECEIVER_QUEUE.
    static constexpr int32_t RECEIVED_SYSEX = 0;
    static constexpr int32_t RECEIVED_SHORT = 1;
    static constexpr int32_t RECEIVED_NOTE_ON = 7;
    static constexpr int32_t RECEIVED_NOTE_OFF = 8;
    static constexpr int32_t RECEIVED_CONTROL_CHANGE = 9;

    // A record whose data is a copy of `length` bytes of `payload` followed by a zero byte, in a
    // TemporaryAllocator block of length + 1 bytes; no data when length is 0 or less. Real-time safe for
    // payloads up to 255 bytes (the record and the block come from the lock-free pools).
    static MidiProviderMessage* create(int32_t type, int32_t port, int32_t value, uint8_t const* payload,
                                       int32_t length, int64_t time);
    // Hands the data block to the caller (who returns it with TemporaryAllocator::release(length + 1)).
    uint8_t* takeData() noexcept {
        uint8_t* block = data;
        data = nullptr;
        return block;
    }
    // Returns the data block, if any, to the TemporaryAllocator.
    void releaseData() noexcept;

    // Records come from the TemporaryAllocator's pools, so that producers on real-time threads never
    // enter the heap.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    int32_t type = 0;
    int32_t port = 0;
    int32_t value = 0;
    int32_t length = 0;
    uint8_t* data = nullptr;
    int64_t time = 0;
};
