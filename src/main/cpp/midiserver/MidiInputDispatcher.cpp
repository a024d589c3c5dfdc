#include "src/main/cpp/midiserver/MidiInputDispatcher.h"

#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"

namespace MidiSystem {

base::core::SpinMutex midiInputSpinMutex(16);
std::atomic<bool> isLearningMappings{false};
SpscRing<DirectMidiInputMappingEvent, DIRECT_MIDI_INPUT_MAPPING_EVENTS_SIZE> DIRECT_MIDI_INPUT_MAPPING_EVENTS;

void sendDirectMidiInputMappingEvent(int32_t port, int32_t message, int64_t time) {
    DIRECT_MIDI_INPUT_MAPPING_EVENTS.push(DirectMidiInputMappingEvent{time, port, message});
}

int32_t getDirectMidiInputMappingEvents(DirectMidiInputMappingEvent* events, int32_t max) {
    int32_t count = 0;
    while (count < max && DIRECT_MIDI_INPUT_MAPPING_EVENTS.pop(events[count]))
        ++count;
    return count;
}

void MidiInputDispatcher::pushReceived(int32_t kind, int32_t value, uint8_t const* data, int32_t length, int64_t time) {
    MidiProviderMessage* record = MidiProviderMessage::create(kind, mPort, value, data, length, time);
    if (!MIDI_RECEIVER_QUEUE.push(record)) {
        // 4096 records wait for the writer loop already: the newest is dropped, the input never waits.
        record->releaseData();
        delete record;
    }
}

void MidiInputDispatcher::pushNoteKeyPress(int32_t message, int64_t time) {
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
    bool const learning = isLearningMappings.load(std::memory_order_relaxed);
    if (status == 0x90 || status == 0x80) {
        if (learning) {
            // A port without a consuming note input hands the note over as it came.
            pushReceived(MidiProviderMessage::RECEIVED_SHORT, message, nullptr, 0, time);
            return;
        }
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
        switch (message) {
        case 0xF8:
            mClockSlave.addTickEvent(MidiClockSlaveBuffer::TICK, time);
            return;
        case 0xFA:
            mClockSlave.addTransportEvent(MidiClockSlaveBuffer::START, time);
            return;
        case 0xFB:
            mClockSlave.addTransportEvent(MidiClockSlaveBuffer::CONTINUE, time);
            return;
        case 0xFC:
            mClockSlave.addTransportEvent(MidiClockSlaveBuffer::STOP, time);
            return;
        default:
            break;
        }
        if ((message & 0xFF) == 0xF2) {
            // The song position also goes on, like any other message.
            auto const position = static_cast<uint16_t>(((message >> 8) & 0x7F) + 128 * ((message >> 16) & 0x7F));
            mClockSlave.addSPPEvent(MidiClockSlaveBuffer::SONG_POSITION, position, time);
        }
    }
    if (mMatchers) {
        engine::MidiEvent event;
        event.midi = message;
        if (mMatchers->isDirectInputEvent(event) && !learning) {
            sendDirectMidiInputMappingEvent(mPort, message, time);
            return;
        }
    }
    pushReceived(MidiProviderMessage::RECEIVED_SHORT, message, nullptr, 0, time);
}

void MidiInputDispatcher::onSysexMessage(uint8_t const* data, int32_t length, int64_t time) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    pushReceived(MidiProviderMessage::RECEIVED_SYSEX, 0, data, length, time);
}

void MidiInputDispatcher::onRealtimeMessage(uint8_t byte, int64_t time) {
    // Clock and transport bytes belong to the port's clock follower alone; the application never sees
    // them.
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    switch (byte) {
    case 0xF8:
        mClockSlave.addTickEvent(MidiClockSlaveBuffer::TICK, time);
        break;
    case 0xFA:
        mClockSlave.addTransportEvent(MidiClockSlaveBuffer::START, time);
        break;
    case 0xFB:
        mClockSlave.addTransportEvent(MidiClockSlaveBuffer::CONTINUE, time);
        break;
    case 0xFC:
        mClockSlave.addTransportEvent(MidiClockSlaveBuffer::STOP, time);
        break;
    default:
        break;
    }
}

void MidiInputDispatcher::setShouldSendKeyPressAndReleaseForNote(int32_t key, int32_t channel, bool flag) {
    if (channel < 0 || channel > 15)
        return;
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    mNoteKeyPress[channel].set(static_cast<size_t>(key), flag);
}

void MidiInputDispatcher::setShouldSendKeyPressAndReleaseForControlChange(int32_t controller, int32_t channel,
                                                                          bool flag) {
    if (channel < 0 || channel > 15)
        return;
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    mControlChangeKeyPress[channel].set(static_cast<size_t>(controller), flag);
}

void MidiInputDispatcher::addMidiEventExpression(MidiEventExpressionRef const& expression) {
    if (!mMatchers) {
        base::core::SmartPtr<MidiEventMatchers> matchers(new MidiEventMatchers());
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
    return mMatchers;
}

bool MidiInputDispatcher::isDirectMidiInputMapping(int32_t message) const {
    if (!mMatchers)
        return false;
    engine::MidiEvent event;
    event.midi = message;
    return mMatchers->isDirectInputEvent(event);
}

} // namespace MidiSystem
