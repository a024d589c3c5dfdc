#include "src/main/model-cpp/timeline/NoteClipEvent.h"

#include "src/main/model-cpp/timeline/NoteClipEventNode.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"

namespace mvr::core {

// The list travels in a block that owns it until the node takes it: a message dropped for want of a node
// frees it with the block. Without a node nothing is built.
void NoteClipEvent::doSetEngineClipFadeEvents(std::vector<unsigned char> const& engineClipFadeEvents) {
    NoteClipEventBase::doSetEngineClipFadeEvents(engineClipFadeEvents);
    if (!hasNode())
        return;
    std::vector<unsigned char> const& stored = getEngineClipFadeEvents();
    sendMessage(
        NoteClipEventNode::SET_FADE_EVENTS,
        new PlaybackEventsArguments(PlaybackEventList::createFadeEventsFromArray(stored.data(), stored.size())));
}

} // namespace mvr::core
