/*
 * Decodes the application's byte stream into calls on the MIDI ports, their dispatchers and the
 * keyboard note queues, all on the reader's own thread. run() repeats readMessage(), which takes a
 * type byte, reads that type's fields and then acts if the port has an object. Port objects come
 * from the shared MIDI_IN_DEVICES table, looked up again for each message. The loop has no stop
 * test: it ends through an exception, and run() decides whether that was an orderly close or a
 * failure that ends the process.
 */
#include "src/main/cpp/midiserver/MidiProviderConnectionReaderThread.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/Socket.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"
#include "src/main/cpp/midiserver/DummyMidiPorts.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/cpp/midiserver/MidiInput.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderConnection.h"
#include "src/main/cpp/midiserver/MidiProviderProtocol.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

using base::core::String;
using base::core::StringBuilder;
using namespace midi_provider_protocol;

namespace {

// Fatal reports of the reader name this path, whatever the file they come from.
constexpr char PROVIDER_SOURCE_PATH[] = "src/main/cpp/midiserver/MidiProvider";

// The socket's input, little-endian. A failed read on the socket itself (the application's side reset
// the connection when it closed with our MIDI still unread) ends the connection like an orderly close:
// the peer is gone either way, and the engine must not go down with it. Failures of the format (an
// invalid bool, a bad string) come from the reads built on top and pass unchanged.
class ConnectionInputStream : public base::core::DelegatingInputStream {
public:
    // Little-endian means the lowest byte comes first: 01 02 00 00 is read as 513.
    explicit ConnectionInputStream(base::core::InputStream* source)
        : DelegatingInputStream(source, base::core::TextEncoding::getUTF8(), base::core::LITTLE) {}

    // C++ takes the first handler that matches, so the end-of-stream clause must stay ahead of the
    // general one. Otherwise an end of stream could be reported as a closed connection. The other
    // two overrides follow the same pattern.
    uint8_t readByte() override {
        try {
            return DelegatingInputStream::readByte();
        } catch (base::core::EOSException const&) {
            throw;
        } catch (base::core::IOException const&) {
            throw base::core::ConnectionClosedException();
        }
    }
    // Block reads need their own translation, since they do not have to pass through readByte().
    size_t readBytes(uint8_t* dst, size_t maxCount) override {
        try {
            return DelegatingInputStream::readBytes(dst, maxCount);
        } catch (base::core::EOSException const&) {
            throw;
        } catch (base::core::IOException const&) {
            throw base::core::ConnectionClosedException();
        }
    }
    // Used for oversized system-exclusive messages, where the connection can break in the middle
    // of the skipped bytes.
    void skipBytes(size_t count) override {
        try {
            DelegatingInputStream::skipBytes(count);
        } catch (base::core::EOSException const&) {
            throw;
        } catch (base::core::IOException const&) {
            throw base::core::ConnectionClosedException();
        }
    }
};

} // namespace

MidiProviderConnectionReaderThread::MidiProviderConnectionReaderThread(MidiProviderConnection* connection,
                                                                       base::core::InputStream* input,
                                                                       base::core::OutputStream* output)
    : Thread(String("MIDI Server Reader"), 2), mConnection(connection), mInput(new ConnectionInputStream(input)) {
    // Without an output stream mOutput stays null.
    if (output)
        mOutput =
            new base::core::DelegatingOutputStream(output, base::core::TextEncoding::getUTF8(), base::core::LITTLE);
}

// An empty failure text stands for an orderly end; any text means something went wrong.
void MidiProviderConnectionReaderThread::run() {
    String failure;
    try {
        for (;;)
            readMessage();
    } catch (base::core::ConnectionClosedException const&) {
    } catch (base::core::EOSException const&) {
    } catch (base::core::Exception const& e) {
        failure = e.getMessage();
        // An exception without a message would otherwise look like an orderly end and skip the
        // abort below.
        if (failure.isEmpty())
            failure = String("I/O failure");
    } catch (std::exception const& e) {
        failure = String(e.what());
    }
    // Once the running flag is cleared the socket is being taken down, so a read failure is
    // expected then and only ends the thread.
    if (!failure.isEmpty() && mConnection->isRunning())
        base::core::abort(String(StringBuilder("Illegal state: MIDI provider reader failed: ") + failure +
                                 " last message type: " + mLastMessageType),
                          PROVIDER_SOURCE_PATH, __LINE__);
    closeOpenInputs();
}

// Closing directly does not depend on the sender thread still performing its queue, which may have
// ended by now.
void MidiProviderConnectionReaderThread::closeOpenInputs() {
    for (auto& entry : MIDI_IN_DEVICES) {
        MidiSystem::MidiInput* input = entry.load(std::memory_order_acquire);
        if (input && input->isOpen())
            input->close();
    }
}

void MidiProviderConnectionReaderThread::readMessage() {
    base::core::InputStream* in = mInput.get();
    // The byte is unsigned, so types run from 0 to 255 and never turn negative.
    int32_t const type = in->readByte();
    switch (type) {
    case USE_INPUT_PORT: {
        int32_t port = in->readInt32();
        // On the wire the port comes before the name, the reverse of the argument order in the
        // call below.
        String name = in->readBinaryString();
        midiInPortIncRef(name, port);
        break;
    }
    case USE_OUTPUT_PORT: {
        int32_t port = in->readInt32();
        String name = in->readBinaryString();
        midiOutPortIncRef(name, port);
        break;
    }
    case RELEASE_INPUT_PORT:
        midiInPortDecRef(in->readInt32());
        break;
    case RELEASE_OUTPUT_PORT:
        midiOutPortDecRef(in->readInt32());
        break;
    // The packed message is one int32 and is passed on as it came; only the port is checked here.
    case SEND_SHORT_MESSAGE: {
        int32_t port = in->readInt32();
        int32_t packed = in->readInt32();
        if (isValidPort(port))
            midiSendMessage(port, packed, 0);
        break;
    }
    case SEND_SYSEX_MESSAGE:
        readSysexMessage();
        break;

    // Every field is read before anything is checked, so that the stream stays aligned. A note input id
    // outside 0 to 511 (negative ones too) is ignored; one the port does not have stops the engine.
    case ADD_NOTE_INPUT: {
        int32_t port = in->readInt32();
        int32_t id = in->readInt32();
        bool partOfOmni = in->readBool();
        if (MidiSystem::MidiInput* input = noteInputPortObject(port, id)) {
            // Set before the dispatcher learns of the id, so the mark is in place when the input
            // is added. The queues keep it by id alone, without the port.
            mvr::core::LiveNoteQueues::get().setNoteInputPartOfOmni(id, partOfOmni);
            input->getDispatcher().addNoteInput(id);
        }
        break;
    }
    case SET_CONSUME_EVENTS: {
        int32_t port = in->readInt32();
        int32_t id = in->readInt32();
        bool consume = in->readBool();
        if (MidiSystem::MidiInput* input = noteInputPortObject(port, id))
            input->getDispatcher().setNoteInputConsumesEvents(id, consume);
        break;
    }
    // Port, id and count are followed by count pairs of int32. With a count of 2 the pairs take 16
    // bytes, and the whole message 29 with its type byte.
    case SET_NOTE_INPUT_FILTER: {
        int32_t port = in->readInt32();
        int32_t id = in->readInt32();
        int32_t count = in->readInt32();
        // Grown as the pairs arrive: a count is never trusted for an allocation.
        std::vector<MidiSystem::CheckAndMatchMask> pairs;
        // A zero or negative count reads no pairs and leads to an empty filter.
        for (int32_t i = 0; i < count; ++i) {
            int32_t mask = in->readInt32();
            int32_t match = in->readInt32();
            pairs.push_back({mask, match});
        }
        if (MidiSystem::MidiInput* input = noteInputPortObject(port, id)) {
            // Sized by the pairs that were read, not by the count: a count of -1 gives an array of
            // length 0, which is valid. The dispatcher takes the array over.
            std::unique_ptr<MidiSystem::CheckAndMatchMask[]> filter(new MidiSystem::CheckAndMatchMask[pairs.size()]);
            std::copy(pairs.begin(), pairs.end(), filter.get());
            input->getDispatcher().setNoteInputFilter(id, static_cast<int32_t>(pairs.size()), std::move(filter));
        }
        break;
    }
    // Both maps share one layout: port, id, then 128 bytes, one for each MIDI data value from 0 to
    // 127.
    case SET_KEY_MAP:
    case SET_VELOCITY_MAP: {
        int32_t port = in->readInt32();
        int32_t id = in->readInt32();
        std::unique_ptr<int8_t[]> map(new int8_t[128]);
        // Read even when no port will take the map; the array is then freed at the end of the
        // case.
        in->readReqBytes(reinterpret_cast<uint8_t*>(map.get()), 128);
        if (MidiSystem::MidiInput* input = noteInputPortObject(port, id)) {
            if (type == SET_KEY_MAP)
                input->getDispatcher().setNoteInputKeyMap(id, std::move(map));
            else
                input->getDispatcher().setNoteInputVelocityMap(id, std::move(map));
        }
        break;
    }
    case REMOVE_NOTE_INPUT: {
        int32_t port = in->readInt32();
        int32_t id = in->readInt32();
        if (MidiSystem::MidiInput* input = noteInputPortObject(port, id))
            input->getDispatcher().removeNoteInput(id);
        break;
    }
    case ASSIGN_POLYPHONIC_AFTERTOUCH: {
        int32_t port = in->readInt32();
        int32_t id = in->readInt32();
        int32_t channel = in->readByte();
        int32_t expression = in->readByte();
        // The one signed byte of this message: 0xFF becomes -1, while the channel and the
        // expression stay between 0 and 255.
        int32_t parameter = static_cast<int8_t>(in->readByte());
        if (MidiSystem::MidiInput* input = noteInputPortObject(port, id))
            input->getDispatcher().assignPolyphonicAftertouchToExpression(id, channel, expression, parameter);
        break;
    }
    case INJECT_NOTE_INPUT_EVENT: {
        int32_t port = in->readInt32();
        int32_t id = in->readInt32();
        // Unsigned, so a status such as 0x90 arrives as 144 and not as a negative number.
        int32_t status = in->readByte();
        int32_t data1 = in->readByte();
        int32_t data2 = in->readByte();
        if (MidiSystem::MidiInput* input = noteInputPortObject(port, id))
            input->getDispatcher().sendRawMidiEvent(id, status, data1, data2);
        break;
    }
    case EXPRESSIVE_MIDI: {
        int32_t port = in->readInt32();
        int32_t id = in->readInt32();
        bool enabled = in->readBool();
        int32_t masterChannel = in->readByte();
        int32_t pitchBendRange = in->readByte();
        if (MidiSystem::MidiInput* input = noteInputPortObject(port, id))
            input->getDispatcher().setUseExpressiveMidi(id, enabled, masterChannel, pitchBendRange);
        break;
    }
    // Seven types with the same two fields. There is no port because these events go to the
    // keyboard queues and not through a port's dispatcher.
    case COMPUTER_KEYBOARD_NOTE_ON:
    case COMPUTER_KEYBOARD_NOTE_OFF:
    case ON_SCREEN_KEYBOARD_NOTE_ON:
    case ON_SCREEN_KEYBOARD_NOTE_OFF:
    case ON_SCREEN_KEYBOARD_TRANSPOSE:
    case ON_SCREEN_KEYBOARD_TIMBRE:
    case ON_SCREEN_KEYBOARD_PRESSURE: {
        int32_t key = in->readInt32();
        float value = in->readFloat();
        queueKeyboardEvent(type, key, value);
        break;
    }
    case FORWARD_NOTE_AS_KEY:
    case FORWARD_CONTROL_CHANGE_AS_KEY: {
        int32_t port = in->readInt32();
        int32_t key = in->readInt32();
        int32_t channel = in->readInt32();
        bool flag = in->readBool();
        // These messages carry no note input id, so only the port is checked.
        if (MidiSystem::MidiInput* input = inputPortObject(port)) {
            if (type == FORWARD_NOTE_AS_KEY)
                input->getDispatcher().setShouldSendKeyPressAndReleaseForNote(key, channel, flag);
            else
                input->getDispatcher().setShouldSendKeyPressAndReleaseForControlChange(key, channel, flag);
        }
        break;
    }
    case LEARNING_MAPPINGS:
        // One flag for all ports. Relaxed order is enough for a plain on/off value that publishes
        // no other data.
        MidiSystem::isLearningMappings.store(in->readBool(), std::memory_order_relaxed);
        break;
    case ADD_EVENT_EXPRESSION: {
        int32_t port = in->readInt32();
        in->readInt32(); // the index: expressions are numbered by their order
        // Parsed in full before the port is looked up, as the length of an expression is known
        // only by reading it. If the port has no object the result is dropped.
        MidiSystem::MidiEventExpressionRef expression = MidiSystem::MidiEventExpression::read(in);
        if (MidiSystem::MidiInput* input = inputPortObject(port))
            input->getDispatcher().addMidiEventExpression(expression);
        break;
    }
    // Refers to an expression by its number, so the ADD_EVENT_EXPRESSION message for it has to
    // arrive first.
    case ADD_DIRECT_INPUT_EXPRESSION: {
        int32_t port = in->readInt32();
        int32_t index = in->readInt32();
        // An index the port has no expression for (or a port without any) is ignored.
        if (MidiSystem::MidiInput* input = inputPortObject(port))
            input->getDispatcher().addDirectMidiInputMatcher(index);
        break;
    }
    // The last step of a sequence: expressions are added, some are chosen as direct matchers, and
    // this message hands the chosen set over. Matchers added later need another publish to be
    // included.
    case PUBLISH_MATCHERS: {
        int32_t port = in->readInt32();
        if (MidiSystem::MidiInput* input = inputPortObject(port))
            if (auto matchers = input->getDispatcher().getDirectMidiEventMatchers())
                // A copy: the port's own set takes later expressions while the audio thread reads this one.
                publishDirectMidiInputMatchers(port, matchers->copy());
        break;
    }
    case ADD_DUMMY_PORT_NAMES:
    case REMOVE_DUMMY_PORT_NAMES: {
        // Two separate statements keep the order of the wire, inputs first. As arguments of one
        // call the two reads could run in either order.
        std::vector<String> inputNames = readStrings();
        std::vector<String> outputNames = readStrings();
        if (type == ADD_DUMMY_PORT_NAMES)
            MidiSystem::addDummyInputAndOutputNames(inputNames, outputNames);
        else
            MidiSystem::removeDummyInputAndOutputNames(inputNames, outputNames);
        break;
    }
    // Four int32 fields, 17 bytes with the type; the injected note event above sends its status
    // and data as single bytes instead.
    case SIMULATE_INPUT: {
        int32_t port = in->readInt32();
        int32_t status = in->readInt32();
        int32_t data1 = in->readInt32();
        int32_t data2 = in->readInt32();
        if (MidiSystem::MidiInput* input = inputPortObject(port))
            input->simulateMidiInput(status, data1, data2);
        break;
    }
    default:
        failOnUnknownType(type);
    }
    // Stored only once the message has been performed. A failure report therefore names the last
    // message that went through, not the one that failed.
    mLastMessageType = type;
}

void MidiProviderConnectionReaderThread::readSysexMessage() {
    base::core::InputStream* in = mInput.get();
    int32_t port = in->readInt32();
    int32_t length = in->readInt32();
    // There is no way to find the next message after a negative length, and cast to size_t a -1
    // would become a huge count. Thrown from here and not from the stream wrapper, the exception
    // counts as a failure in run().
    if (length < 0)
        throw base::core::IOException(String(StringBuilder("Invalid system-exclusive length: ") + length));
    if (length > MAX_SYSEX_LENGTH) {
        // Consumed and refused: a message that long is no MIDI we pass on.
        in->skipBytes(static_cast<size_t>(length));
        base::core::getError()->writeLine(String(StringBuilder("System-exclusive message of ") + length +
                                                 " bytes for MIDI output " + port + " dropped"));
        return;
    }
    in->readReqBytes(mSysexBuffer, static_cast<size_t>(length));
    // At the full length of 8192 this writes index 8192, the extra last byte of the buffer.
    mSysexBuffer[length] = 0;
    // The next system-exclusive message overwrites the buffer, so the pointer is good only for the
    // duration of this call.
    if (isValidPort(port))
        midiSysexMessage(port, mSysexBuffer, length, 0);
}

// A zero or negative count gives an empty list. The vector grows with the strings that arrive
// instead of reserving room for the announced count.
std::vector<String> MidiProviderConnectionReaderThread::readStrings() {
    int32_t count = mInput->readInt32();
    std::vector<String> strings;
    for (int32_t i = 0; i < count; ++i)
        strings.push_back(mInput->readBinaryString());
    return strings;
}

MidiSystem::MidiInput* MidiProviderConnectionReaderThread::noteInputPortObject(int32_t port, int32_t id) {
    // The id is tested before the port lookup: 511 goes on to it, 512 and -1 give null.
    return id >= 0 && id < mvr::core::LiveNoteQueues::NOTE_INPUT_IDS ? inputPortObject(port) : nullptr;
}

// Only transpose, timbre and pressure are limited to a range; note-on and note-off values are
// queued as received, apart from NaN.
void MidiProviderConnectionReaderThread::queueKeyboardEvent(int32_t type, int32_t key, float value) {
    // A NaN passes every limit below; it would reach the voices as it is.
    if (std::isnan(value))
        value = 0.0f;
    engine::NoteEvent event;
    event.key = key;
    switch (type) {
    case COMPUTER_KEYBOARD_NOTE_ON:
    case ON_SCREEN_KEYBOARD_NOTE_ON:
        event.type = engine::NoteEvent::NOTE_ON;
        break;
    case COMPUTER_KEYBOARD_NOTE_OFF:
    case ON_SCREEN_KEYBOARD_NOTE_OFF:
        event.type = engine::NoteEvent::NOTE_OFF;
        break;
    case ON_SCREEN_KEYBOARD_TRANSPOSE:
        event.type = engine::NoteEvent::TRANSPOSE;
        // The inner min caps the top and the outer max the bottom: 200 becomes 128, and -500
        // becomes -128.
        value = std::max(std::min(value, 128.0f), -128.0f);
        break;
    case ON_SCREEN_KEYBOARD_TIMBRE:
        event.type = engine::NoteEvent::TIMBRE;
        value = std::max(std::min(value, 10.0f), -10.0f);
        break;
    // Stands for pressure because readMessage() passes on just seven types. A new keyboard type
    // added there without a case here would be queued as pressure.
    default:
        event.type = engine::NoteEvent::PRESSURE;
        // Pressure has no negative side: -0.5 becomes 0 and 1.5 becomes 1.
        value = std::max(std::min(value, 1.0f), 0.0f);
        break;
    }
    event.transition.value = value;
    mvr::core::LiveNoteQueues& queues = mvr::core::LiveNoteQueues::get();
    // The type also selects the queue, which keeps the events of the two keyboards apart.
    if (type == COMPUTER_KEYBOARD_NOTE_ON || type == COMPUTER_KEYBOARD_NOTE_OFF)
        queues.queueComputerKeyboardEvent(event);
    else
        queues.queueOnscreenKeyboardEvent(event);
}

MidiSystem::MidiInput* MidiProviderConnectionReaderThread::inputPortObject(int32_t port) {
    // The port is checked first because it is used as an array index. A null result can mean a bad
    // port or one without an object, and callers treat both alike.
    return isValidPort(port) ? MIDI_IN_DEVICES[port].load(std::memory_order_acquire) : nullptr;
}

// The fields of an unknown type have an unknown length, so the start of the next message cannot be
// found and reading cannot go on.
void MidiProviderConnectionReaderThread::failOnUnknownType(int32_t type) {
    base::core::abort(String(StringBuilder("Illegal state: Unknown message type ") + type +
                             " last message type: " + mLastMessageType),
                      PROVIDER_SOURCE_PATH, __LINE__);
}
