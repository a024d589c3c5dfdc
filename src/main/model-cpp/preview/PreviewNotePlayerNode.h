// The node of a preview note player: every message from the model becomes one note event at time 0 of
// the next block. Several messages between two blocks arrive together, in message order; the block
// after the one that carried them empties the outport and the node sleeps until the next message.
//
// Threads: constructed on the "Object Manager" thread; messages and processing on the audio thread.
// The outport has room for 64 events and grows only when a block brings more.
#pragma once

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::core {

class alignas(64) PreviewNotePlayerNode : public ComponentNode {
public:
    // Model to node, one per operation of the player.
    enum Message : unsigned int {
        START_NOTE = 0,
        STOP_NOTE = 1,
        SEND_MIDI = 2,
        TRANSPOSE = 3,
        AMPLITUDE = 4,
        PAN = 5,
        TIMBRE = 6,
        PRESSURE = 7,
    };
    static constexpr unsigned int EVENT_CAPACITY = 64;

    explicit PreviewNotePlayerNode(EngineObject const* object);

    engine::Outport* getOutport(unsigned int index) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void processf(engine::Context const* context);

    engine::EventOutport& getNotes() { return mNotes; }

    // The channel of a wrapped MIDI message: 0 for system messages, else the status's low four bits.
    static int32_t channelOfStatus(int32_t status) { return (status & 0xFF) >= 0xF0 ? 0 : status & 0x0F; }

private:
    void append(engine::NoteEvent const& event);

    engine::EventOutport mNotes;
    bool mDelivered = true;
};

} // namespace mvr::core
