// The node of a note clip's content: its playback events (replaced whole by message 2, with the content
// iteration counting every replacement) and its playback-position readout. Built on the object-manager
// thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"

#include <cstdint>

namespace mvr::core {

class EngineSharedMemoryHelperNode;
class NoteClipContentTimeline;
class PlaybackEventList;

class NoteClipContentTimelineNode : public ClipContentTimelineNode {
public:
    static constexpr unsigned int SET_PLAYBACK_EVENTS = 2;

    explicit NoteClipContentTimelineNode(NoteClipContentTimeline const* timeline);
    ~NoteClipContentTimelineNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // Never null.
    PlaybackEventList const* getPlaybackEvents() const { return mPlaybackEvents; }
    uint32_t getContentIteration() const { return mContentIteration; }
    void setSequencerPlaybackPosition(engine::BeatTime position);

private:
    PlaybackEventList* mPlaybackEvents;
    uint32_t mContentIteration = 0;
    EngineSharedMemoryHelperNode* mSharedMemoryHelperNode = nullptr;
};

} // namespace mvr::core
