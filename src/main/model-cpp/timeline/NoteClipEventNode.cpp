/*
 * Adds a clip's fade events to the clip node. The constructor builds the first list from the
 * model, message 8 swaps in later ones, and getFadeEvents() gives access to the current records.
 */
#include "src/main/model-cpp/timeline/NoteClipEventNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/timeline/NoteClipEvent.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"

namespace mvr::core {

NoteClipEventNode::NoteClipEventNode(NoteClipEvent const* clip) : ClipEventNode(clip) {
    if (clip != nullptr) {
        std::vector<unsigned char> const& bytes = clip->getEngineClipFadeEvents();
        mFadeEvents = PlaybackEventList::createFadeEventsFromArray(bytes.data(), bytes.size());
    }
}

NoteClipEventNode::~NoteClipEventNode() {
    delete mFadeEvents;
}

// The shared empty vector gives callers a valid reference when there is no list. A reference into
// a real list must not be kept past the message that replaces it.
std::vector<PlaybackNoteEvent> const& NoteClipEventNode::getFadeEvents() const {
    static std::vector<PlaybackNoteEvent> const none;
    return mFadeEvents != nullptr ? mFadeEvents->getEvents() : none;
}

// Audio thread. The replaced list goes back to the object-manager thread to be freed there.
void NoteClipEventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_FADE_EVENTS) {
        auto const* carried = dynamic_cast<PlaybackEventsArguments const*>(arguments);
        // A null block or one of another type leaves the current list in place; the message still
        // ends here.
        PlaybackEventList* replacement = carried != nullptr ? carried->take() : nullptr;
        if (replacement != nullptr && replacement != mFadeEvents) {
            if (mFadeEvents != nullptr)
                NodeManager::retire(mFadeEvents);
            mFadeEvents = replacement;
        }
        return;
    }
    ClipEventNode::onMessage(message, arguments);
}

} // namespace mvr::core
