#include "src/main/model-cpp/timeline/NoteClipContentTimeline.h"

#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"

namespace mvr::core {

// The list is built here (media and onset lookups need the model) and travels whole; the block owns it
// until the node takes it, so a message dropped without a node frees it.
void NoteClipContentTimeline::doSetEnginePlaybackEvents(std::vector<unsigned char> const& events) {
    NoteClipContentTimelineBase::doSetEnginePlaybackEvents(events);
    if (!hasNode())
        return;
    std::vector<unsigned char> const& stored = getEnginePlaybackEvents();
    sendMessage(NoteClipContentTimelineNode::SET_PLAYBACK_EVENTS,
                new PlaybackEventsArguments(PlaybackEventList::createFromArray(this, stored.data(), stored.size())));
}

} // namespace mvr::core
