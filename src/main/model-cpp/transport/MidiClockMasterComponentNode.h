// The engine side of the MIDI clock master: sends MIDI beat clock that follows the delayed transport (24
// Timing Clocks per quarter note), Start, Continue and Stop when playback starts and stops, and, when
// switched on, a Song Position Pointer at starts and relocations. The messages go as wrapped MIDI note
// events into the node's own outport, which the component's "source_to_pull" hands to the MIDI
// destination that pulls it. That source's node is built in place as a part of this node, so the source
// object never refers to a node that goes with this one.
//
// Built on the object-manager thread; audio thread afterwards. The outport has room for a chunk's worst
// case (a clock and one Stop, Song Position Pointer and Continue at every frame), so it never grows.
#pragma once

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"

#include <cstdint>
#include <optional>

namespace mvr::core {

class MidiClockMasterComponent;

class alignas(64) MidiClockMasterComponentNode : public ComponentNode {
public:
    static constexpr unsigned int MAX_CHUNK_FRAMES = 1024;
    static constexpr unsigned int EVENTS_PER_FRAME = 4;
    enum Status : int32_t {
        TIMING_CLOCK = 0xF8,
        START = 0xFA,
        CONTINUE = 0xFB,
        STOP = 0xFC,
        SONG_POSITION_POINTER = 0xF2,
    };

    explicit MidiClockMasterComponentNode(MidiClockMasterComponent const* component);
    ~MidiClockMasterComponentNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // Audio thread.
    void processf(engine::Context const* context);

    static void sendMidiClock(engine::EventOutport& outport, int frame, int32_t status);
    static void sendMidiSongPosition(engine::EventOutport& outport, int frame, double position);
    void setOffsetInMillseconds(double milliseconds);

    double getOffsetInMilliseconds() const { return mOffsetInMilliseconds; }
    int32_t getOffsetFrames() const { return mOffsetFrames; }
    bool isSongPositionPointerEnabled() const { return mSendSongPosition; }
    bool isStartStopEnabled() const { return mSendStartStop; }
    // The node of the component's "source_to_pull" (part of this node); null when it has none.
    SelectableNoteSourceNode* getSourceNode() { return mSourceNode ? &*mSourceNode : nullptr; }
    engine::EventOutport* getOutport() { return &mOutport; }
    double getClockPosition() const { return mClockPosition; }
    double getTarget() const { return mTarget; }

private:
    double mLastClockCount = 0.0;
    bool mWasPlaying = false;
    double mStopPosition = -1.0;
    int32_t mOffsetFrames = 0;
    double mPosition = 0.0;
    double mTarget = 0.0;
    double mClockPosition = 0.0;
    engine::EventOutport mOutport;
    std::optional<SelectableNoteSourceNode> mSourceNode;
    bool mSendSongPosition = false;
    bool mSendStartStop = true;
    double mOffsetInMilliseconds = 0.0;
};

} // namespace mvr::core
