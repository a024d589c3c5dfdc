// Relays the track sequencer's commands to the clip sequencer and the track's automation lanes: clip
// starts and stops as they are, arrangement starts naming the track's arrangement clip timeline,
// arrangement stops and jumps while stopped; every other command is dropped. Built on the
// object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/sequencer/SequencerProcessor.h"

namespace engine {
class ProcessorEnvironment;
}

namespace mvr::core {

class ClipEventTimelineNode;

class TrackLaneSequencerProcessor : public SequencerProcessor {
public:
    static constexpr engine::PortType CLIP_EVENT_PORT_TYPE = 22;
    static constexpr unsigned int OUTPORT_CAPACITY = 32;

    TrackLaneSequencerProcessor(engine::ProcessorSpecification const& specification,
                                engine::ProcessorEnvironment const& environment);

    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    void setArrangerClipTimeline(ClipEventTimelineNode* timeline) { mArrangementClipLane = timeline; }
    ClipEventTimelineNode* getArrangementClipLane() const { return mArrangementClipLane; }

    void processf(engine::Context const* ctx);

private:
    engine::EventInport mInport;
    engine::EventOutport mOutport{CLIP_EVENT_PORT_TYPE, OUTPORT_CAPACITY};
    ClipEventTimelineNode* mArrangementClipLane = nullptr;
};

} // namespace mvr::core
