// A note clip's playback events as the sequencers read them: the records in play order and, beside
// them, what each audio note-on refers to (a counted reference on its sample media item, the node of its
// onset timeline; both null when the id matches nothing). Built on the object-manager thread from
// "engine_playback_events"; handed whole to the node, read there on the audio thread, and given back
// through the node manager to be freed on the object-manager thread.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/PlaybackNoteEvent.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class MediaRef;
class SampleMediaItem;
} // namespace engine

namespace mvr::core {

class MavroDocument;
class NoteClipContentTimeline;
class OnsetEventTimelineNode;

class PlaybackEventList final : public RetiredBlock {
public:
    PlaybackEventList();
    ~PlaybackEventList() override;

    // Whole records only; records whose channel is outside 0..15 or whose key is outside 0..127 (for the
    // kinds that carry them) are dropped. Media ids are looked up in the document of the timeline.
    static PlaybackEventList* createFromArray(NoteClipContentTimeline const* timeline, uint8_t const* bytes,
                                              size_t size);
    // The same with the document given (none: no audio note finds its media or onsets).
    static PlaybackEventList* createFromArray(MavroDocument const* document, uint8_t const* bytes, size_t size);
    // A clip's fade events: the whole records of the sequencer-value kind, in order, nothing resolved.
    static PlaybackEventList* createFadeEventsFromArray(uint8_t const* bytes, size_t size);

    size_t size() const { return mEvents.size(); }
    PlaybackNoteEvent const& operator[](size_t index) const { return mEvents[index]; }
    std::vector<PlaybackNoteEvent> const& getEvents() const { return mEvents; }
    // For audio note-ons, else null.
    engine::SampleMediaItem* getSampleMediaItem(size_t index) const;
    OnsetEventTimelineNode* getOnsetTimeline(size_t index) const;

private:
    struct Resolved {
        std::unique_ptr<engine::MediaRef> media;
        OnsetEventTimelineNode* onsets = nullptr;
    };

    std::vector<PlaybackNoteEvent> mEvents;
    std::vector<Resolved> mResolved;
};

// The argument block of message 2: it owns the new list until the node takes it, so that a message
// dropped on the way (the timeline has no node) frees the list with the block.
class PlaybackEventsArguments final : public engine::Arguments {
public:
    explicit PlaybackEventsArguments(PlaybackEventList* list) : mList(list) {}
    ~PlaybackEventsArguments() override { delete mList; }

    // Audio thread: the list, now the taker's.
    PlaybackEventList* take() const {
        PlaybackEventList* list = mList;
        mList = nullptr;
        return list;
    }

private:
    mutable PlaybackEventList* mList;
};

static_assert(sizeof(PlaybackEventsArguments) <= engine::Arguments::POOL_BLOCK_SIZE);

} // namespace mvr::core
