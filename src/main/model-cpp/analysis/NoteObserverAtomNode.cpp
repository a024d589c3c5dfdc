/*
 * Delays note events to match what is heard, then applies them to a record the application reads.
 * Each chunk, processf first queues the input's events in the ring, then passes those that are due
 * to apply in arrival order. apply updates the node's own held keys and, when there is a record,
 * the shared one, ordering its writes around the held bit.
 */
#include "src/main/model-cpp/analysis/NoteObserverAtomNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/EventBuffer.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace mvr::core {

namespace {

// Byte offsets: two 16-byte key masks, then four tables of 128 x 4 = 512 bytes, so 32 + 512 = 544
// and the last table ends at 1568 + 512 = 2080.
constexpr size_t HELD = 0;
constexpr size_t ENDED = 16;
constexpr size_t NOTE_ON_VALUES = 32;
constexpr size_t TRANSPOSE_VALUES = 544;
constexpr size_t TIMBRE_VALUES = 1056;
constexpr size_t PRESSURE_VALUES = 1568;

void setBit(unsigned char* record, size_t offset, int key, bool on) {
    uint64_t word;
    // Key 70 is bit 6 of the second word, 8 bytes past the offset.
    unsigned char* at = record + offset + size_t(key / 64) * sizeof word;
    std::memcpy(&word, at, sizeof word);
    uint64_t const bit = uint64_t(1) << (key % 64);
    word = on ? (word | bit) : (word & ~bit);
    std::memcpy(at, &word, sizeof word);
}

// The held bit is what a reader in the application looks at first: it is written after everything else
// the event changes, with release order, so that a reader that sees a key held (and reads with acquire
// order) also sees the key's note-on value and cleared expressions.
void publishHeldBit(unsigned char* record, int key, bool on) {
    uint64_t word;
    unsigned char* at = record + HELD + size_t(key / 64) * sizeof word;
    std::memcpy(&word, at, sizeof word);
    uint64_t const bit = uint64_t(1) << (key % 64);
    word = on ? (word | bit) : (word & ~bit);
    // atomic_ref requires an aligned address; otherwise a release fence before the plain copy
    // orders the earlier writes.
    if (reinterpret_cast<uintptr_t>(at) % alignof(uint64_t) == 0) {
        std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(at)).store(word, std::memory_order_release);
    } else {
        std::atomic_thread_fence(std::memory_order_release);
        std::memcpy(at, &word, sizeof word);
    }
}

void setValue(unsigned char* record, size_t offset, int key, float value) {
    std::memcpy(record + offset + size_t(key) * sizeof value, &value, sizeof value);
}

} // namespace

NoteObserverAtomNode::NoteObserverAtomNode(EngineObject const* atom)
    : NoteAnalysisAtomNode(atom), mRing(new Pending[RING_SIZE]) {}

NoteObserverAtomNode::~NoteObserverAtomNode() = default;

engine::ProcessableAndProcessFunc NoteObserverAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (!canRun())
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &NoteObserverAtomNode::processf);
}

void NoteObserverAtomNode::stopProcessing() {
    NoteAnalysisAtomNode::stopProcessing();
    mHeld.reset();
}

// Held keys are tracked even without a record, so isHeld does not depend on one. Keys outside 0 to
// 127 are ignored, since they would index outside the tables.
void NoteObserverAtomNode::apply(Pending const& event, unsigned char* record) {
    int const k = event.key;
    if (k < 0 || k > 127)
        return;
    switch (event.type) {
    case engine::NoteEvent::NOTE_ON:
        mHeld[size_t(k)] = true;
        if (record != nullptr) {
            // A new note-on clears the mark left by an earlier choke of the same key.
            setBit(record, ENDED, k, false);
            for (size_t offset : {TRANSPOSE_VALUES, TIMBRE_VALUES, PRESSURE_VALUES})
                setValue(record, offset, k, 0.0f);
            setValue(record, NOTE_ON_VALUES, k, event.value);
            publishHeldBit(record, k, true);
        }
        break;
    case engine::NoteEvent::NOTE_OFF:
        // The ended bit and the values stay as they are, so a plain release can be told from a
        // choke.
        mHeld[size_t(k)] = false;
        if (record != nullptr)
            publishHeldBit(record, k, false);
        break;
    case engine::NoteEvent::TRANSPOSE:
    case engine::NoteEvent::TIMBRE:
    case engine::NoteEvent::PRESSURE:
        if (record != nullptr)
            setValue(record,
                     event.type == engine::NoteEvent::TRANSPOSE ? TRANSPOSE_VALUES
                     : event.type == engine::NoteEvent::TIMBRE  ? TIMBRE_VALUES
                                                                : PRESSURE_VALUES,
                     k, event.value);
        break;
    case engine::NoteEvent::NOTE_CHOKE:
        mHeld[size_t(k)] = false;
        if (record != nullptr) {
            // Marked as ended before the held bit is cleared, so a reader that sees the key go,
            // with acquire order, also sees why.
            setBit(record, ENDED, k, true);
            publishHeldBit(record, k, false);
        }
        break;
    default:
        break;
    }
}

// Audio thread.
void NoteObserverAtomNode::processf(engine::Context const* context) {
    auto const* events = input()->getEventBuffer();
    for (unsigned i = 0; events != nullptr && i < events->getCount(); ++i) {
        auto const* event = static_cast<engine::NoteEvent const*>(events->getRecord(i));
        size_t const next = (mWrite + 1) % RING_SIZE;
        // One slot stays empty to tell a full ring from an empty one, so at most 4095 events wait.
        if (next == mRead) {
            ++mDropped;
            continue;
        }
        mRing[mWrite] = Pending{event->time, event->type, event->key, event->transition.value};
        mWrite = next;
    }
    auto* record = static_cast<unsigned char*>(getRecord(RECORD_BYTES));
    int64_t const len = context->getLen();
    int64_t const delay = int64_t(context->getTotalProcessingDelay()) - getDelayRelativeToInput();
    // Runs after queuing, so an event with no delay left shows in the chunk it arrived in.
    while (mRead != mWrite) {
        Pending& entry = mRing[mRead];
        // With chunks of 128 frames and a delay of 300, an event at frame 10 is due at 310, then
        // 182, then 54, and so is applied in the third chunk. The first event not yet due also
        // holds back those behind it, which keeps their order.
        if ((entry.time >> 8) + delay >= len) {
            // Times are relative to the current chunk, so every waiting event moves back by one
            // chunk length, in 1/256 frames, for the next call.
            for (size_t i = mRead; i != mWrite; i = (i + 1) % RING_SIZE)
                mRing[i].time = int32_t(mRing[i].time - len * 256);
            return;
        }
        apply(entry, record);
        mRead = (mRead + 1) % RING_SIZE;
    }
}

} // namespace mvr::core
