/*
 * Routes each short message by a chain of tests, where the first that claims it ends the run:
 * learning mode, key-press flags, clock bytes, note inputs, direct inputs, and last the queue to
 * the application. The provider side changes the same state between messages by taking the same
 * mutex, and prepares new lists and matchers before it locks. Note inputs are owned here through
 * raw pointers, so removal and destruction delete them.
 */
#include "src/main/cpp/midiserver/MidiInputDispatcher.h"

#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"

#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"

namespace MidiSystem {

base::core::SpinMutex midiInputSpinMutex QUENDA_AT_PROCESS_START_AFTER(11, 2)(16);
std::atomic<bool> isLearningMappings{false};
SpscRing<DirectMidiInputMappingEvent, DIRECT_MIDI_INPUT_MAPPING_EVENTS_SIZE>
    DIRECT_MIDI_INPUT_MAPPING_EVENTS QUENDA_AT_PROCESS_START_AFTER(14, 3);

void sendDirectMidiInputMappingEvent(int32_t port, int32_t message, int64_t time) {
    DIRECT_MIDI_INPUT_MAPPING_EVENTS.push(DirectMidiInputMappingEvent{time, port, message});
}

int32_t getDirectMidiInputMappingEvents(DirectMidiInputMappingEvent* events, int32_t max) {
    int32_t count = 0;
    // The limit is tested before the pop, so no event is taken from the ring without a place to
    // put it.
    while (count < max && DIRECT_MIDI_INPUT_MAPPING_EVENTS.pop(events[count]))
        ++count;
    return count;
}

// A successful push hands the record over to the queue. After a failed one it still belongs here,
// so its payload and the record itself are both released.
void MidiInputDispatcher::pushReceived(int32_t kind, int32_t value, uint8_t const* data, int32_t length, int64_t time) {
    MidiProviderMessage* record = MidiProviderMessage::create(kind, mPort, value, data, length, time);
    if (!MIDI_RECEIVER_QUEUE.push(record)) {
        // 4096 records wait for the writer loop already: the newest is dropped, the input never waits.
        record->releaseData();
        delete record;
    }
}

void MidiInputDispatcher::pushNoteKeyPress(int32_t message, int64_t time) {
    // The velocity sits in bits 16 to 23: 0x643C90 is a note on with velocity 100, 0x003C90 a note
    // off. The record carries the message unchanged, so the kind, not the status byte, tells the
    // two apart.
    bool const noteOn = (message & 0xF0) == 0x90 && ((message >> 16) & 0xFF) != 0;
    pushReceived(noteOn ? MidiProviderMessage::RECEIVED_NOTE_ON : MidiProviderMessage::RECEIVED_NOTE_OFF, message,
                 nullptr, 0, time);
}

void MidiInputDispatcher::onShortMessage(int32_t message, int64_t time) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    int32_t const status = message & 0xF0;
    int32_t const channel = message & 0x0F;
    // Simulated input brings data bytes up to 0xFF; those are never flagged.
    uint32_t const key = (static_cast<uint32_t>(message) >> 8) & 0xFF;
    // Read once, so that a change of the flag halfway cannot route one message by both rules.
    bool const learning = isLearningMappings.load(std::memory_order_relaxed);
    if (status == 0x90 || status == 0x80) {
        if (learning) {
            // While learning, a note is only reported and never played: processEvent is not
            // called. The first note input that wants the message decides the form, a key press if
            // it consumes its events and a plain short message otherwise.
            NoteInput const* input = getNoteInputThatWantsToProcessEvent(message);
            if (input && input->shouldConsumeEvents())
                pushNoteKeyPress(message, time);
            else
                pushReceived(MidiProviderMessage::RECEIVED_SHORT, message, nullptr, 0, time);
            return;
        }
        // The range test comes first because test() throws for a position of 128 or more. A
        // flagged key returns here, before the note inputs, so it does not reach them.
        if (key < 128 && mNoteKeyPress[channel].test(key)) {
            pushNoteKeyPress(message, time);
            return;
        }
    } else if (status == 0xB0) {
        if (learning) {
            pushReceived(MidiProviderMessage::RECEIVED_SHORT, message, nullptr, 0, time);
            return;
        }
        if (key < 128 && mControlChangeKeyPress[channel].test(key)) {
            pushReceived(MidiProviderMessage::RECEIVED_CONTROL_CHANGE, message, nullptr, 0, time);
            return;
        }
    } else {
        // Everything but notes and control changes comes here, including pitch bend and
        // aftertouch, which then go on to the note inputs.
        if (addClockEvent(message, time))
            return;
        // The position has 14 bits, low seven first: data bytes 16 and 2 give 16 + 128 * 2 = 272.
        // Bit 7 of each data byte is masked off, since neither the parser nor simulated input
        // guarantees that it is clear.
        if ((message & 0xFF) == 0xF2) {
            // The song position also goes on, like any other message.
            auto const position = static_cast<uint16_t>(((message >> 8) & 0x7F) + 128 * ((message >> 16) & 0x7F));
            mClockSlave.addSPPEvent(MidiClockSlaveBuffer::SONG_POSITION, position, time);
        }
    }
    // Both flags are needed: allConsume stays true when no input wants the message, and accepted
    // keeps that case from swallowing it.
    bool accepted = false;
    bool allConsume = true;
    for (NoteInput* input : mNoteInputs) {
        if (!input->wantsToProcessEvent(message))
            continue;
        input->processEvent(message, time);
        accepted = true;
        // One accepting input that does not consume is enough to let the message go on. With two
        // takers, one consuming and one not, both process it and it still reaches the steps below.
        allConsume = allConsume && input->shouldConsumeEvents();
    }
    if (accepted && allConsume)
        return;
    if (mMatchers) {
        engine::MidiEvent event;
        event.midi = message;
        // Notes and control changes have already returned when learning is set, so here the flag
        // matters for the other messages, such as pitch bend, which then go to the application.
        if (mMatchers->isDirectInputEvent(event) && !learning) {
            sendDirectMidiInputMappingEvent(mPort, message, time);
            return;
        }
    }
    pushReceived(MidiProviderMessage::RECEIVED_SHORT, message, nullptr, 0, time);
}

void MidiInputDispatcher::onSysexMessage(uint8_t const* data, int32_t length, int64_t time) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    // Note inputs and expressions are not consulted for system-exclusive data.
    pushReceived(MidiProviderMessage::RECEIVED_SYSEX, 0, data, length, time);
}

void MidiInputDispatcher::onRealtimeMessage(uint8_t byte, int64_t time) {
    // Clock and transport bytes belong to the port's clock follower alone; the application never sees
    // them.
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    // The result is ignored, so a byte that is not one of the four is dropped.
    addClockEvent(byte, time);
}

bool MidiInputDispatcher::addClockEvent(int32_t message, int64_t time) {
    // The whole value is compared, not just the low byte: 0xF8 is a clock tick, but 0x01F8, with a
    // data byte set, is not.
    switch (message) {
    case 0xF8:
        mClockSlave.addTickEvent(MidiClockSlaveBuffer::TICK, time);
        return true;
    case 0xFA:
        mClockSlave.addTransportEvent(MidiClockSlaveBuffer::START, time);
        return true;
    case 0xFB:
        mClockSlave.addTransportEvent(MidiClockSlaveBuffer::CONTINUE, time);
        return true;
    case 0xFC:
        mClockSlave.addTransportEvent(MidiClockSlaveBuffer::STOP, time);
        return true;
    default:
        return false;
    }
}

MidiInputDispatcher::~MidiInputDispatcher() {
    for (NoteInput* input : mNoteInputs)
        delete input;
}

// The reference is valid until removeNoteInput deletes the object. In the setters the exception
// leaves through the guard, which unlocks, and the array passed in is freed with the parameter.
NoteInput& MidiInputDispatcher::getNoteInput(int32_t id) const {
    for (NoteInput* input : mNoteInputs)
        if (input->getID() == id)
            return *input;
    throw base::core::IOException(base::core::String(base::core::StringBuilder("Note Input ID not found: ") + id));
}

NoteInput* MidiInputDispatcher::getNoteInputThatWantsToProcessEvent(int32_t message) const {
    for (NoteInput* input : mNoteInputs)
        if (input->wantsToProcessEvent(message))
            return input;
    return nullptr;
}

void MidiInputDispatcher::addNoteInput(int32_t id) {
    // Reading the list without the lock is allowed here, because only this thread changes it.
    std::vector<NoteInput*> inputs = mNoteInputs;
    // Ids are not checked for duplicates. A second input with the same id receives messages, but
    // lookups by id find the first until that one is removed.
    inputs.push_back(new NoteInput(id));
    {
        base::core::SpinLockGuard guard(midiInputSpinMutex);
        // After the swap the local vector holds the old storage, which is freed on return, outside
        // the lock.
        mNoteInputs.swap(inputs);
    }
}

void MidiInputDispatcher::removeNoteInput(int32_t id) {
    std::vector<NoteInput*> inputs = mNoteInputs;
    for (auto it = inputs.begin(); it != inputs.end(); ++it) {
        if ((*it)->getID() != id)
            continue;
        // Saved before the erase, which invalidates the iterator.
        NoteInput* removed = *it;
        inputs.erase(it);
        {
            base::core::SpinLockGuard guard(midiInputSpinMutex);
            mNoteInputs.swap(inputs);
        }
        // The entry points hold the mutex for their whole run, so once the swap is done no
        // dispatch can still be using this object.
        delete removed;
        // Removes one input per call, and the loop could not go on anyway with its iterator
        // invalid.
        return;
    }
}

// The setters put what they replace back into their parameter: parameters outlive the guard, so the old
// array is freed after the lock is released.
void MidiInputDispatcher::setNoteInputFilter(int32_t id, int32_t count, std::unique_ptr<CheckAndMatchMask[]> pairs) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    pairs = getNoteInput(id).setCheckAndMatchMask(count, std::move(pairs));
}

void MidiInputDispatcher::setNoteInputKeyMap(int32_t id, std::unique_ptr<int8_t[]> map) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    map = getNoteInput(id).setKeyMap(std::move(map));
}

void MidiInputDispatcher::setNoteInputVelocityMap(int32_t id, std::unique_ptr<int8_t[]> map) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    map = getNoteInput(id).setVelocityMap(std::move(map));
}

void MidiInputDispatcher::setNoteInputConsumesEvents(int32_t id, bool flag) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    getNoteInput(id).setShouldConsumeEvents(flag);
}

void MidiInputDispatcher::assignPolyphonicAftertouchToExpression(int32_t id, int32_t channel, int32_t expression,
                                                                 int32_t parameter) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    getNoteInput(id).assignPolyphonicAftertouchToExpression(channel, expression, parameter);
}

void MidiInputDispatcher::setUseExpressiveMidi(int32_t id, bool enabled, int32_t masterChannel,
                                               int32_t pitchBendRange) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    getNoteInput(id).setUseExpressiveMidi(enabled, masterChannel, pitchBendRange);
}

void MidiInputDispatcher::sendRawMidiEvent(int32_t id, int32_t status, int32_t data1, int32_t data2) {
    // Under the lock: the port's reader thread may be writing the same ring.
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    getNoteInput(id).sendRawMidiEvent(status, data1, data2);
}

void MidiInputDispatcher::setShouldSendKeyPressAndReleaseForNote(int32_t key, int32_t channel, bool flag) {
    // A key or channel outside MIDI's ranges names nothing a message could carry.
    if (channel < 0 || channel > 15 || key < 0 || key > 127)
        return;
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    mNoteKeyPress[channel].set(static_cast<size_t>(key), flag);
}

void MidiInputDispatcher::setShouldSendKeyPressAndReleaseForControlChange(int32_t controller, int32_t channel,
                                                                          bool flag) {
    // The array has 16 rows, and set() throws for a position of 128 or more.
    if (channel < 0 || channel > 15 || controller < 0 || controller > 127)
        return;
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    mControlChangeKeyPress[channel].set(static_cast<size_t>(controller), flag);
}

void MidiInputDispatcher::addMidiEventExpression(MidiEventExpressionRef const& expression) {
    // Even a null expression creates the matchers, though it adds nothing to them.
    if (!mMatchers) {
        base::core::SmartPtr<MidiEventMatchers> matchers(new MidiEventMatchers());
        // The matchers are allocated before the lock is taken, so the dispatchers wait only for
        // the pointer assignment.
        base::core::SpinLockGuard guard(midiInputSpinMutex);
        mMatchers = matchers;
    }
    // The lists take appends while the entry points read them.
    mMatchers->addEventExpression(expression);
}

void MidiInputDispatcher::addDirectMidiInputMatcher(int32_t index) {
    if (mMatchers)
        mMatchers->addDirectInput(index);
}

base::core::SmartPtr<MidiEventMatchers> MidiInputDispatcher::getDirectMidiEventMatchers() const {
    // This is the live set, which may still grow; a reader that needs a fixed one takes a copy()
    // of it.
    return mMatchers;
}

// Makes the same test as the direct-input step of onShortMessage, but sends nothing and ignores
// learning mode.
bool MidiInputDispatcher::isDirectMidiInputMapping(int32_t message) const {
    if (!mMatchers)
        return false;
    engine::MidiEvent event;
    event.midi = message;
    return mMatchers->isDirectInputEvent(event);
}

} // namespace MidiSystem
