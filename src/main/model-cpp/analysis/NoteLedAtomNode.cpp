/*
 * Tracks held keys per channel from note events and publishes a single lit flag. processf applies
 * the whole chunk's events before it writes, so a note that starts and ends within one chunk does
 * not light the LED.
 */
#include "src/main/model-cpp/analysis/NoteLedAtomNode.h"

#include "base/core/Assert.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <cstring>

namespace mvr::core {

engine::ProcessableAndProcessFunc NoteLedAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (!canRun())
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &NoteLedAtomNode::processf);
}

void NoteLedAtomNode::stopProcessing() {
    NoteAnalysisAtomNode::stopProcessing();
    // Note-offs that arrive while stopped are not seen, so keys kept here could stay lit after a
    // restart.
    for (auto& channel : mHeld)
        channel.reset();
    write(false);
}

bool NoteLedAtomNode::isLit() const {
    for (auto const& channel : mHeld)
        if (channel.any())
            return true;
    return false;
}

void NoteLedAtomNode::write(bool lit) {
    if (void* record = getRecord(RECORD_BYTES)) {
        int32_t const value = lit ? 1 : 0;
        std::memcpy(record, &value, sizeof value);
    }
}

// Audio thread.
void NoteLedAtomNode::processf(engine::Context const*) {
    auto const* events = input()->getEventBuffer();
    // A missing buffer skips the loop, and the flag is still written from the keys already held.
    for (unsigned i = 0; events != nullptr && i < events->getCount(); ++i) {
        auto const* event = static_cast<engine::NoteEvent const*>(events->getRecord(i));
        if (event->type != engine::NoteEvent::NOTE_ON && event->type != engine::NoteEvent::NOTE_OFF)
            continue;
        QUENDA_ASSERT(event->key >= 0 && event->key < 128, "a note key is 0 to 127");
        // Tested again after the assertion, because the key indexes a 128-bit set.
        if (event->key < 0 || event->key > 127)
            continue;
        // The mask keeps the channel within the 16 sets: 16 becomes 0.
        mHeld[event->channel & 15][size_t(event->key)] = event->type == engine::NoteEvent::NOTE_ON;
    }
    write(isLit());
}

} // namespace mvr::core
