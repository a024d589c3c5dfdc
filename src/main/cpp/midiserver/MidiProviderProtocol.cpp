/*
 * Turns receiver-queue records into the engine's messages to the application. writeReceivedMidi
 * picks a writer by the record's type; the short, note and controller writers unpack or pass on
 * the MIDI message held in the record's value, with the status in the low byte and the two data
 * bytes above it. writePortList works from name lists instead of a record.
 */
#include "src/main/cpp/midiserver/MidiProviderProtocol.h"

#include "src/main/cpp/midiserver/MidiProviderMessage.h"

namespace midi_provider_protocol {

namespace {

// Example: packed 0x643C90 gives 0x3C (60) here, 0x64 (100) in data2Of and channel 0 in channelOf.
int32_t data1Of(int32_t packed) {
    return (packed >> 8) & 0x7F;
}

int32_t data2Of(int32_t packed) {
    return (packed >> 16) & 0x7F;
}

} // namespace

void writeShortMessageReceived(base::core::OutputStream* out, int32_t port, int32_t packed) {
    out->writeInt32LE(SHORT_MESSAGE_RECEIVED);
    out->writeInt32LE(port);
    out->writeInt32LE(1);
    out->writeInt32LE(packed);
}

void writeSysexMessageReceived(base::core::OutputStream* out, int32_t port, uint8_t const* data, int32_t length) {
    // The length on the wire has to match the bytes that follow it, so a negative one is sent as
    // 0.
    if (length < 0)
        length = 0;
    out->writeInt32LE(SYSEX_MESSAGE_RECEIVED);
    out->writeInt32LE(port);
    out->writeInt32LE(length);
    if (length > 0)
        out->writeBytes(data, static_cast<size_t>(length));
}

void writePortList(base::core::OutputStream* out, std::vector<base::core::String> const& inputNames,
                   std::vector<base::core::String> const& outputNames) {
    out->writeInt32LE(PORT_LIST);
    out->writeInt32LE(static_cast<int32_t>(inputNames.size()));
    for (base::core::String const& name : inputNames)
        out->writeBinaryString(name);
    out->writeInt32LE(static_cast<int32_t>(outputNames.size()));
    for (base::core::String const& name : outputNames)
        out->writeBinaryString(name);
}

void writeNoteOn(base::core::OutputStream* out, int32_t port, int32_t packed) {
    out->writeInt32LE(NOTE_ON);
    out->writeInt32LE(port);
    out->writeInt32LE(channelOf(packed));
    out->writeInt32LE(data1Of(packed));
    out->writeInt32LE(data2Of(packed));
}

// One field shorter than a note on: the second data byte, the release velocity, is not sent.
void writeNoteOff(base::core::OutputStream* out, int32_t port, int32_t packed) {
    out->writeInt32LE(NOTE_OFF);
    out->writeInt32LE(port);
    out->writeInt32LE(channelOf(packed));
    out->writeInt32LE(data1Of(packed));
}

void writeControlChange(base::core::OutputStream* out, int32_t port, int32_t packed) {
    out->writeInt32LE(CONTROL_CHANGE);
    out->writeInt32LE(port);
    out->writeInt32LE(channelOf(packed));
    out->writeInt32LE(data1Of(packed));
    out->writeInt32LE(data2Of(packed));
}

// Record kinds and wire types are numbered separately, so the type cannot be copied across:
// RECEIVED_NOTE_ON is 7 in the record but NOTE_ON goes out as 4.
bool writeReceivedMidi(base::core::OutputStream* out, MidiProviderMessage const& record) {
    switch (record.type) {
    case MidiProviderMessage::RECEIVED_SYSEX:
        // takeData clears the pointer but leaves the length, so without data the length counts as
        // 0 and no bytes are read through null.
        writeSysexMessageReceived(out, record.port, record.data, record.data ? record.length : 0);
        return true;
    case MidiProviderMessage::RECEIVED_SHORT:
        writeShortMessageReceived(out, record.port, record.value);
        return true;
    case MidiProviderMessage::RECEIVED_NOTE_ON:
        writeNoteOn(out, record.port, record.value);
        return true;
    case MidiProviderMessage::RECEIVED_NOTE_OFF:
        writeNoteOff(out, record.port, record.value);
        return true;
    case MidiProviderMessage::RECEIVED_CONTROL_CHANGE:
        writeControlChange(out, record.port, record.value);
        return true;
    default:
        return false;
    }
}

} // namespace midi_provider_protocol
