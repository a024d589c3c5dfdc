// libFuzzer target: the MIDI bytes that reach the engine from outside. An input is
//   byte 0         the size of the pieces the raw bytes are read in (1 to 16, from its low four bits)
//   bytes 1 and 2  the length L of the provider messages, little-endian (cut to what follows)
//   L bytes        application-to-engine messages of the MIDI provider connection, performed one after the
//                  other by the provider's reader (not running as a thread)
//   the rest       raw bytes of a MIDI input, parsed in pieces into the dispatcher of input port 0
// Input port 0 has a (dummy) port object from the start, so that the messages can give it note inputs,
// filters, maps and expressions that the raw bytes then meet. What the input leaves for the application
// (the receiver queue) is encoded as the writer loop does, and the provider's state is put back for the
// next input.
//
// The designed stops of the reader are left out, not found: an undefined type byte and an undefined
// expression kind (both end the engine on purpose) end the messages before they are read. A failure of the
// stream (the end of the bytes, a bool that is neither 0 nor 1, a note input id the port does not have)
// also ends them; the reader thread would end the engine there too. Anything else (a crash, a sanitizer
// report, any other stop) is a finding. Built and run by tools/fuzz.
#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "src/main/cpp/midiserver/DummyMidiPorts.h"
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/cpp/midiserver/MidiInputParser.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderConnection.h"
#include "src/main/cpp/midiserver/MidiProviderConnectionReaderThread.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"
#include "src/main/cpp/midiserver/MidiProviderProtocol.h"
#include "src/main/cpp/test/MidiProviderState.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using MidiSystem::MidiEventExpression;
namespace protocol = midi_provider_protocol;

bool isDefinedType(uint8_t type) {
    return (type >= protocol::USE_INPUT_PORT && type <= protocol::SEND_SYSEX_MESSAGE) ||
           (type >= protocol::ADD_NOTE_INPUT && type <= protocol::LEARNING_MAPPINGS) ||
           (type >= protocol::EXPRESSIVE_MIDI && type <= protocol::SIMULATE_INPUT);
}

int32_t int32At(uint8_t const* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// False when the expression tree at `bytes` holds an undefined kind before the bytes run out (a tree cut
// short is the stream's failure, which the reader reports itself).
bool treeHasOnlyDefinedKinds(uint8_t const* bytes, size_t size) {
    size_t position = 0;
    // Subtrees still to read.
    size_t pending = 1;
    while (pending > 0) {
        if (size - position < 4)
            return true;
        int32_t const kind = int32At(bytes + position);
        position += 4;
        --pending;
        if (kind < MidiEventExpression::AND || kind > MidiEventExpression::CHANNEL_VARIABLE)
            return false;
        if (kind == MidiEventExpression::NOT)
            pending += 1;
        else if (kind < MidiEventExpression::TRUE_LITERAL)
            pending += 2;
        else if (kind == MidiEventExpression::INT_LITERAL)
            position += std::min<size_t>(4, size - position);
    }
    return true;
}

// Whether the message at `position` may be read: its type is defined and, for an expression, so is every
// kind of its tree (after the type byte, the port and the index).
bool mayRead(uint8_t const* bytes, size_t size, size_t position) {
    uint8_t const type = bytes[position];
    if (!isDefinedType(type))
        return false;
    size_t const tree = position + 9;
    return type != protocol::ADD_EVENT_EXPRESSION || tree >= size || treeHasOnlyDefinedKinds(bytes + tree, size - tree);
}

void performMessages(uint8_t const* bytes, size_t size) {
    static MidiProviderConnection connection(nullptr);
    base::core::SmartPtr<base::core::MemoryInputStream> in(new base::core::MemoryInputStream(bytes, size));
    base::core::SmartPtr<MidiProviderConnectionReaderThread> reader(
        new MidiProviderConnectionReaderThread(&connection, in.get(), nullptr));
    try {
        while (!in->isEndOfStream() && mayRead(bytes, size, in->getPosition()))
            reader->readMessage();
    } catch (base::core::Exception const&) {
    }
}

// Each piece is one read of the port, with a time of its own.
void parseRawBytes(uint8_t const* bytes, size_t size, size_t piece) {
    MidiSystem::MidiInput* input = MIDI_IN_DEVICES[0].load();
    MidiSystem::MidiInputParser parser;
    int64_t time = 1000;
    for (size_t offset = 0; offset < size; offset += piece, time += 1000)
        parser.parse(bytes + offset, std::min(piece, size - offset), time, input->getDispatcher());
}

// What the writer loop would send of the receiver queue; every record is freed.
void sendReceivedMidi() {
    std::vector<uint8_t> written;
    base::core::VectorOutputStream out(&written, base::core::LITTLE);
    out.allocatedOnStack();
    void* entry;
    while (MIDI_RECEIVER_QUEUE.tryPop(entry)) {
        auto* record = static_cast<MidiProviderMessage*>(entry);
        protocol::writeReceivedMidi(&out, *record);
        record->releaseData();
        delete record;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 3)
        return 0;
    size_t const piece = 1 + (data[0] & 0x0F);
    size_t const messages = std::min<size_t>(static_cast<size_t>(data[1] | data[2] << 8), size - 3);
    midi_test::resetProviderState();
    MIDI_IN_DEVICES[0].store(new MidiSystem::DummyMidiInput(base::core::String("fuzz input"), 0));
    performMessages(data + 3, messages);
    parseRawBytes(data + 3 + messages, size - 3 - messages, piece);
    sendReceivedMidi();
    midi_test::resetProviderState();
    return 0;
}
