// Turns a track's (or the transport's) arrangement commands and clip starts and stops into the start,
// stop and jump commands of the automation sequencers in each lane's chain, and runs the chains once per
// chunk. Inport 0: the clip sequencer's clip events; inport 1: the lane's arrangement commands. The two
// are merged by time; at equal times a clip stop goes first, else the arrangement command. Built on the
// object-manager thread; audio thread afterwards. Nothing here allocates or throws on the audio thread.
#pragma once

#include "src/main/cpp/port/EventInport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/sequencer/SequencerProcessor.h"

#include <array>
#include <cstdint>

namespace engine {
class ProcessorEnvironment;
}

namespace mvr::core {

class AutomationLaneNode;
class AutomationLaneSequencerChainBase;
class ClipContentTimelineNode;
class ClipEventNode;

class AutomationLanesProcessor : public SequencerProcessor {
public:
    static constexpr unsigned CLIP_INPORT = 0;
    static constexpr unsigned LANE_INPORT = 1;

    AutomationLanesProcessor(engine::ProcessorSpecification const& specification,
                             engine::ProcessorEnvironment const& environment);

    engine::Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return 2; }
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    unsigned int numOutports() const override { return 0; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    void processf(engine::Context const* ctx);

    virtual void beforeProcessEvents(engine::Context const* ctx) = 0;
    virtual void processClipInputEvent(engine::time_fx1616 time, engine::BeatTime beatTime,
                                       ClipContentTimelineNode* content, engine::BeatTime position, int type,
                                       bool isArrangement) = 0;
    virtual void processLaneInputEvent(engine::time_fx1616 time, engine::BeatTime beatTime, engine::BeatTime position,
                                       int type) = 0;
    virtual void processTimelines(engine::Context const* ctx) = 0;

    bool isPlayingArrangement() const { return mIsPlayingArrangement; }
    int32_t getActiveClips(int layer) const { return mActiveClips[size_t(layer)]; }
    ClipEventNode* getCurrentClip() const { return mCurrentClip; }
    engine::BeatTime getCurrentClipBeats() const { return mCurrentClipBeats; }

protected:
    // The per-lane work the derived classes call for each lane that has a chain.
    void beforeProcessEvents(engine::Context const* ctx, AutomationLaneNode* lane,
                             AutomationLaneSequencerChainBase* chain);
    void processLaneInputEvent(AutomationLaneNode* lane, AutomationLaneSequencerChainBase* chain,
                               engine::time_fx1616 time, engine::BeatTime beatTime, engine::BeatTime position,
                               int type);
    void processClipInputEvent(AutomationLaneNode* lane, AutomationLaneSequencerChainBase* chain,
                               engine::time_fx1616 time, engine::BeatTime beatTime, ClipContentTimelineNode* content,
                               engine::BeatTime position, int type, bool isArrangement);
    void processTimeline(engine::Context const* ctx, AutomationLaneNode* lane);

private:
    void handleClipEvent(engine::Context const* ctx, engine::ClipEvent const& event);
    void handleLaneEvent(engine::ClipEvent const& event);

    engine::EventInport mClipInport;
    engine::EventInport mLaneInport;
    bool mIsPlayingArrangement = false;
    std::array<int32_t, 2> mActiveClips{};
    ClipEventNode* mCurrentClip = nullptr;
    engine::BeatTime mCurrentClipBeats = 0;
};

} // namespace mvr::core
