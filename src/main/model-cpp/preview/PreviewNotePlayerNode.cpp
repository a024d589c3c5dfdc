/*
 * Translates player messages into note events on a single outport and keeps them there for one
 * block. onMessage() builds an event and append() stores it, waking the node when needed;
 * processf() then lets the events stand for one block and clears them in the next. mDelivered
 * links the two: it is true when the buffer's contents have already had their block and may be
 * thrown away.
 */
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <algorithm>

namespace mvr::core {

namespace {

constexpr engine::PortType NOTE_EVENTS = 12;

} // namespace

PreviewNotePlayerNode::PreviewNotePlayerNode(EngineObject const* object)
    : ComponentNode(object), mNotes(NOTE_EVENTS, EVENT_CAPACITY) {}

engine::Outport* PreviewNotePlayerNode::getOutport(unsigned int) {
    return &mNotes;
}

engine::ProcessableAndProcessFunc PreviewNotePlayerNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &PreviewNotePlayerNode::processf);
}

void PreviewNotePlayerNode::append(engine::NoteEvent const& event) {
    // The flag starts out true, so the very first event also takes this path. Events that follow
    // before the next block find it false and are added behind the first.
    if (mDelivered) {
        mNotes.getEventBuffer()->clear();
        mDelivered = false;
        // A message may come after a delivery but before the clearing block, while the node is
        // still processing; it must not be started twice.
        if (!isProcessing()) {
            startProcessing();
            wakeUp();
        }
    }
    mNotes.getEventBuffer()->appendRecord(&event);
}

void PreviewNotePlayerNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_VOICE_COUNT_MESSAGE) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    // All the messages handled below read three arguments, so shorter lists are dropped, as are
    // unknown numbers.
    if (message > PRESSURE || arguments == nullptr || arguments->getCount() < 3)
        return;
    engine::NoteEvent event;
    event.time = 0;
    if (message == SEND_MIDI) {
        int32_t const status = arguments->getInt(0) & 0xFF;
        event.type = engine::NoteEvent::WRAPPED_MIDI;
        // The bytes are packed with the status lowest: 0x90, 0x3C, 0x64 become 0x643C90.
        event.midi = status | ((arguments->getInt(1) & 0xFF) << 8) | ((arguments->getInt(2) & 0xFF) << 16);
        event.channel = channelOfStatus(status);
        append(event);
        return;
    }
    event.channel = arguments->getInt(0);
    event.key = arguments->getInt(1);
    float const value = arguments->getFloat(2);
    // Note-on and note-off values pass unchanged, while expressions are clamped to their range: a
    // pan of 1.5 becomes 1.
    switch (message) {
    case START_NOTE:
        event.type = engine::NoteEvent::NOTE_ON;
        event.transition.value = value;
        break;
    case STOP_NOTE:
        event.type = engine::NoteEvent::NOTE_OFF;
        event.transition.value = value;
        break;
    case TRANSPOSE:
        event.type = engine::NoteEvent::TRANSPOSE;
        event.transition.value = std::clamp(value, -128.0f, 128.0f);
        break;
    case AMPLITUDE:
        event.type = engine::NoteEvent::AMPLITUDE;
        event.transition.value = std::clamp(value, 0.0f, 10.0f);
        break;
    case PAN:
        event.type = engine::NoteEvent::PAN;
        event.transition.value = std::clamp(value, -1.0f, 1.0f);
        break;
    case TIMBRE:
        event.type = engine::NoteEvent::TIMBRE;
        event.transition.value = std::clamp(value, -10.0f, 10.0f);
        break;
    case PRESSURE:
        event.type = engine::NoteEvent::PRESSURE;
        event.transition.value = std::clamp(value, 0.0f, 1.0f);
        break;
    default:
        return;
    }
    append(event);
}

// Audio thread.
void PreviewNotePlayerNode::processf(engine::Context const*) {
    // The first block after a message skips this branch and only sets the flag, leaving the events
    // readable; the second clears them and puts the node to sleep.
    if (mDelivered) {
        mNotes.getEventBuffer()->clear();
        if (isProcessing())
            stopProcessing();
    }
    mDelivered = true;
}

} // namespace mvr::core
