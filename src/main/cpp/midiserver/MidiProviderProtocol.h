// The wire format of the MIDI provider connection: little-endian throughout, unlike the model
// connections. The engine's messages start with an int32 type, the application's with one type byte.
// The writers here put one engine message on a stream whose byte order is little-endian (strings take
// the stream's order for their count); they do not flush.
#pragma once

#include "base/core/OutputStream.h"
#include "base/core/String.h"

#include <cstdint>
#include <vector>

struct MidiProviderMessage;

namespace midi_provider_protocol {

constexpr int32_t MAX_MIDI_DEVICES = 128;
constexpr int32_t MAX_NOTE_INPUT_ID = 511;

// Engine to application.
constexpr int32_t SHORT_MESSAGE_RECEIVED = 1;
constexpr int32_t SYSEX_MESSAGE_RECEIVED = 2;
constexpr int32_t PORT_LIST = 3;
constexpr int32_t NOTE_ON = 4;
constexpr int32_t NOTE_OFF = 5;
constexpr int32_t CONTROL_CHANGE = 6;

// Application to engine.
enum ApplicationMessage : uint8_t {
    USE_INPUT_PORT = 2,
    USE_OUTPUT_PORT = 3,
    RELEASE_INPUT_PORT = 4,
    RELEASE_OUTPUT_PORT = 5,
    SEND_SHORT_MESSAGE = 6,
    SEND_SYSEX_MESSAGE = 7,
    ADD_NOTE_INPUT = 9,
    SET_NOTE_INPUT_FILTER = 10,
    SET_KEY_MAP = 11,
    SET_VELOCITY_MAP = 12,
    SET_CONSUME_EVENTS = 13,
    REMOVE_NOTE_INPUT = 14,
    ASSIGN_POLYPHONIC_AFTERTOUCH = 15,
    INJECT_NOTE_INPUT_EVENT = 16,
    FORWARD_NOTE_AS_KEY = 17,
    FORWARD_CONTROL_CHANGE_AS_KEY = 18,
    LEARNING_MAPPINGS = 19,
    EXPRESSIVE_MIDI = 21,
    COMPUTER_KEYBOARD_NOTE_ON = 22,
    COMPUTER_KEYBOARD_NOTE_OFF = 23,
    ON_SCREEN_KEYBOARD_NOTE_ON = 24,
    ON_SCREEN_KEYBOARD_NOTE_OFF = 25,
    ON_SCREEN_KEYBOARD_TRANSPOSE = 26,
    ON_SCREEN_KEYBOARD_TIMBRE = 27,
    ON_SCREEN_KEYBOARD_PRESSURE = 28,
    ADD_EVENT_EXPRESSION = 29,
    ADD_DIRECT_INPUT_EXPRESSION = 30,
    PUBLISH_MATCHERS = 31,
    ADD_DUMMY_PORT_NAMES = 32,
    REMOVE_DUMMY_PORT_NAMES = 33,
    SIMULATE_INPUT = 34,
};

inline bool isValidPort(int32_t port) {
    return port >= 0 && port < MAX_MIDI_DEVICES;
}

// The channel of a packed message: the low nibble of its status byte, 0 for system messages.
inline int32_t channelOf(int32_t packed) {
    int32_t status = packed & 0xFF;
    return status >= 0xF0 ? 0 : status & 0x0F;
}

void writeShortMessageReceived(base::core::OutputStream* out, int32_t port, int32_t packed);
void writeSysexMessageReceived(base::core::OutputStream* out, int32_t port, uint8_t const* data, int32_t length);
void writePortList(base::core::OutputStream* out, std::vector<base::core::String> const& inputNames,
                   std::vector<base::core::String> const& outputNames);
void writeNoteOn(base::core::OutputStream* out, int32_t port, int32_t packed);
void writeNoteOff(base::core::OutputStream* out, int32_t port, int32_t packed);
void writeControlChange(base::core::OutputStream* out, int32_t port, int32_t packed);

// The message a receiver-queue record becomes; false (nothing written) for a kind that has none.
bool writeReceivedMidi(base::core::OutputStream* out, MidiProviderMessage const& record);

} // namespace midi_provider_protocol
