#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

namespace engine {
class EventOutport;
} // namespace engine

namespace mvr::core {

// A recorder's inputs from the sequencers: the clip-launcher commands of the track sequencer and the
// loop retriggers of the note sequencer, both outports of clip events (borrowed).
class ClipRecorderNode : public ComponentNode {
public:
    using ComponentNode::ComponentNode;

    engine::EventOutport* getTrackSequencerOutport() const { return mTrackSequencerOutport; }
    void setTrackSequencerOutport(engine::EventOutport* outport) { mTrackSequencerOutport = outport; }
    engine::EventOutport* getNoteSequencerLoopRetriggerOutport() const { return mLoopRetriggerOutport; }
    void setNoteSequencerLoopRetriggerOutport(engine::EventOutport* outport) { mLoopRetriggerOutport = outport; }

private:
    engine::EventOutport* mTrackSequencerOutport = nullptr;
    engine::EventOutport* mLoopRetriggerOutport = nullptr;
};

} // namespace mvr::core
