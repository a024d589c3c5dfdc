#include "src/main/cpp/midiserver/MidiInputDispatcher.h"

#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"

namespace MidiSystem {

base::core::SpinMutex midiInputSpinMutex(16);

void MidiInputDispatcher::pushReceived(int32_t kind, int32_t value, uint8_t const* data, int32_t length, int64_t time) {
    MidiProviderMessage* record = MidiProviderMessage::create(kind, mPort, value, data, length, time);
    if (!MIDI_RECEIVER_QUEUE.push(record)) {
        // 4096 records wait for the writer loop already: the newest is dropped, the input never waits.
        record->releaseData();
        delete record;
    }
}

void MidiInputDispatcher::onShortMessage(int32_t message, int64_t time) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    pushReceived(MidiProviderMessage::RECEIVED_SHORT, message, nullptr, 0, time);
}

void MidiInputDispatcher::onSysexMessage(uint8_t const* data, int32_t length, int64_t time) {
    base::core::SpinLockGuard guard(midiInputSpinMutex);
    pushReceived(MidiProviderMessage::RECEIVED_SYSEX, 0, data, length, time);
}

void MidiInputDispatcher::onRealtimeMessage(uint8_t, int64_t) {
    // Clock and transport bytes belong to the port's clock follower alone; the application never sees
    // them.
    base::core::SpinLockGuard guard(midiInputSpinMutex);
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
