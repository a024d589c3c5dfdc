/*
 * Checks live note input and passes it into one ring per source, for another thread to take out.
 * The queue methods return false both for a refused value and for a full ring, but mRefused counts
 * only the refusals. Membership in the omni input is kept apart from the rings, as one bit per
 * note input id in atomic 64-bit words.
 */
#include "src/main/cpp/midiserver/LiveNoteQueues.h"

#include "base/core/ProcessStart.h"

namespace mvr::core {

// The note input rings hold 512 * 1024 entries of 16 bytes, about 8 MiB, so they live on the heap.
LiveNoteQueues::LiveNoteQueues() : mNoteInputs(new MidiRing[NOTE_INPUT_IDS]) {}

LiveNoteQueues& LiveNoteQueues::get() {
    static LiveNoteQueues queues;
    return queues;
}

namespace {
// The rings are allocated at their start-up step, so that no input ever waits for them.
struct QueuesAtStart {
    QueuesAtStart() { LiveNoteQueues::get(); }
};
QueuesAtStart const queuesAtStart QUENDA_AT_PROCESS_START_AFTER(14, 2);
} // namespace

// The channel is checked for wrapped messages too, while the key is checked only for the plain
// note kinds.
bool LiveNoteQueues::isAcceptable(engine::NoteEvent const& event) {
    if (event.channel < 0 || event.channel > 15)
        return false;
    if (event.type == engine::NoteEvent::WRAPPED_MIDI)
        return isAcceptable(event.midi);
    return event.type >= engine::NoteEvent::NOTE_ON && event.type <= engine::NoteEvent::PRESSURE && event.key >= 0 &&
           event.key <= 127;
}

// Bit 7 must be set in the status and clear in both data bytes, and bits 24 to 31 must be 0. So
// 0x403C90 passes, but 0x40BC90 fails because its first data byte is 0xBC.
bool LiveNoteQueues::isAcceptable(int32_t message) {
    int32_t const status = message & 0xFF;
    return status >= 0x80 && (message & 0x8000) == 0 && (message & 0x800000) == 0 && (message & ~0xFFFFFF) == 0;
}

bool LiveNoteQueues::queueComputerKeyboardEvent(engine::NoteEvent const& event) {
    if (!isAcceptable(event)) {
        mRefused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return mComputerKeyboard.push(event);
}

bool LiveNoteQueues::queueOnscreenKeyboardEvent(engine::NoteEvent const& event) {
    if (!isAcceptable(event)) {
        mRefused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return mOnscreenKeyboard.push(event);
}

bool LiveNoteQueues::queueNoteInputMessage(int noteInputId, int32_t message, int64_t time) {
    MidiRing* ring = getNoteInput(noteInputId);
    if (ring == nullptr || !isAcceptable(message)) {
        mRefused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return ring->push(TimedMidiMessage{time, message});
}

void LiveNoteQueues::setNoteInputPartOfOmni(int noteInputId, bool part) {
    if (noteInputId < 0 || noteInputId >= NOTE_INPUT_IDS)
        return;
    // Id 70 is bit 6 of word 1. The atomic or/and changes that bit alone, so other ids in the word
    // keep theirs.
    uint64_t const bit = uint64_t(1) << (noteInputId % 64);
    if (part)
        mOmni[size_t(noteInputId / 64)].fetch_or(bit, std::memory_order_release);
    else
        mOmni[size_t(noteInputId / 64)].fetch_and(~bit, std::memory_order_release);
}

LiveNoteQueues::MidiRing* LiveNoteQueues::getNoteInput(int noteInputId) {
    return noteInputId >= 0 && noteInputId < NOTE_INPUT_IDS ? &mNoteInputs[size_t(noteInputId)] : nullptr;
}

bool LiveNoteQueues::shouldNoteSourceBePartOfOmni(int noteInputId) const {
    if (noteInputId < 0 || noteInputId >= NOTE_INPUT_IDS)
        return false;
    return (mOmni[size_t(noteInputId / 64)].load(std::memory_order_acquire) >> (noteInputId % 64)) & 1;
}

// The refusal count is not reset here.
void LiveNoteQueues::reset() {
    mComputerKeyboard.drain();
    mOnscreenKeyboard.drain();
    for (int i = 0; i < NOTE_INPUT_IDS; ++i)
        mNoteInputs[size_t(i)].drain();
    for (auto& word : mOmni)
        word.store(0, std::memory_order_release);
}

} // namespace mvr::core
