/*
 * Decodes packed event bytes into lists that the sequencers can read without going back to the
 * model. For clip content, each audio note-on has its media id and onset timeline id resolved
 * against the document here, in advance. Fade lists keep just the sequencer-value records and
 * resolve nothing. Both builders add one resolved entry per kept record, so an index means the
 * same event in both vectors.
 */
#include "src/main/model-cpp/timeline/PlaybackEventList.h"

#include "model-gen/mavro_core/MediaManagerBase.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"
#include "src/main/model-cpp/timeline/NoteClipContentTimeline.h"

#include <optional>
#include <unordered_map>

namespace mvr::core {

namespace {

// Tests the object itself first, then each parent in turn. A null object, or one with no document
// above it, gives null.
MavroDocument const* documentOf(pindra::core::ModelObject const* object) {
    for (; object != nullptr; object = object->getParent())
        if (auto const* document = dynamic_cast<MavroDocument const*>(object))
            return document;
    return nullptr;
}

// The media items of a media manager's file references by engine lookup id; the first reference in list
// order wins an id that several carry. Made once per list, so that each audio note costs one lookup.
class MediaIndex {
public:
    explicit MediaIndex(MediaManagerBase const* manager) {
        if (manager == nullptr)
            return;
        uint64_t const count = manager->getEngineAudioFileReferenceCount();
        mItems.reserve(count);
        for (uint64_t i = 0; i < count; ++i)
            if (EngineAudioFileReference const* reference = manager->getEngineAudioFileReferenceAt(i))
                mItems.emplace(reference->getEngineLookupId(), reference->getSampleMediaItem());
    }

    // Null means either an unknown id or a reference that has no media item; the caller treats
    // both alike.
    engine::SampleMediaItem* find(int32_t id) const {
        auto const found = mItems.find(id);
        return found != mItems.end() ? found->second : nullptr;
    }

private:
    std::unordered_map<int32_t, engine::SampleMediaItem*> mItems;
};

// Instrument notes and expressions name a MIDI channel and key; anything outside them is no note.
bool isPlayable(PlaybackNoteEvent const& event) {
    switch (event.getKind()) {
    case PlaybackNoteEvent::INSTRUMENT_NOTE_ON:
    case PlaybackNoteEvent::INSTRUMENT_NOTE_OFF:
    case PlaybackNoteEvent::NOTE_EXPRESSION:
        // Both limits are inclusive: channel 15 with key 127 is kept, while channel 16 or key 128
        // drops the record.
        return event.getChannel() <= 15 && event.getKey() <= 127;
    default:
        return true;
    }
}

} // namespace

PlaybackEventList::PlaybackEventList() = default;

// Defined here rather than in the header, which only forward-declares engine::MediaRef; deleting
// through the unique_ptr needs the complete type.
PlaybackEventList::~PlaybackEventList() = default;

PlaybackEventList* PlaybackEventList::createFromArray(NoteClipContentTimeline const* timeline, uint8_t const* bytes,
                                                      size_t size) {
    // A null timeline, or one outside a document, leads to a null document: the events are still
    // listed, but their media and onsets stay null.
    return createFromArray(documentOf(timeline), bytes, size);
}

PlaybackEventList* PlaybackEventList::createFromArray(MavroDocument const* document, uint8_t const* bytes,
                                                      size_t size) {
    auto list = std::make_unique<PlaybackEventList>();
    // Integer division ignores an incomplete record at the end: two records plus one byte give a
    // count of 2.
    size_t const count = size / PlaybackNoteEvent::SIZE;
    list->mEvents.reserve(count);
    list->mResolved.reserve(count);
    // Made at the first audio note: the main media manager's references first, then the preview's.
    std::optional<MediaIndex> media;
    std::optional<MediaIndex> previewMedia;
    for (size_t i = 0; i < count; ++i) {
        PlaybackNoteEvent const event(bytes + i * PlaybackNoteEvent::SIZE);
        // Dropped records are skipped before either vector grows, so later events move down
        // without losing their resolved entry.
        if (!isPlayable(event))
            continue;
        Resolved resolved;
        if (event.getKind() == PlaybackNoteEvent::AUDIO_NOTE_ON && document != nullptr) {
            if (!media) {
                media.emplace(document->getMediaManager());
                previewMedia.emplace(document->getPreviewMediaManager());
            }
            engine::SampleMediaItem* item = media->find(event.getMediaFileId());
            // The preview's references are tried when the main media manager yields no item for
            // the id.
            if (item == nullptr)
                item = previewMedia->find(event.getMediaFileId());
            if (item != nullptr)
                resolved.media = std::make_unique<engine::MediaRef>(item);
            // A plain pointer that the list does not own, unlike the media reference, which is
            // released with the list.
            resolved.onsets = document->getOnsetTimelineWithID(event.getOnsetTimelineId());
        }
        list->mEvents.push_back(event);
        list->mResolved.push_back(std::move(resolved));
    }
    // The caller now owns the list; until here the unique_ptr would free it if an allocation
    // threw.
    return list.release();
}

PlaybackEventList* PlaybackEventList::createFadeEventsFromArray(uint8_t const* bytes, size_t size) {
    auto list = std::make_unique<PlaybackEventList>();
    // The bound admits whole records only; fewer bytes than one record give an empty list.
    for (size_t offset = 0; offset + PlaybackNoteEvent::SIZE <= size; offset += PlaybackNoteEvent::SIZE) {
        PlaybackNoteEvent const event(bytes + offset);
        if (event.getKind() != PlaybackNoteEvent::SEQUENCER_VALUE)
            continue;
        list->mEvents.push_back(event);
        // An empty entry keeps the vectors equally long, so both index lookups return null for
        // fade events.
        list->mResolved.emplace_back();
    }
    return list.release();
}

// An index past the end gives null, as does an event without media. The pointer is borrowed from
// the list's counted reference, so it must not be relied on after the list is freed.
engine::SampleMediaItem* PlaybackEventList::getSampleMediaItem(size_t index) const {
    return index < mResolved.size() && mResolved[index].media ? mResolved[index].media->getItem() : nullptr;
}

OnsetEventTimelineNode* PlaybackEventList::getOnsetTimeline(size_t index) const {
    return index < mResolved.size() ? mResolved[index].onsets : nullptr;
}

} // namespace mvr::core
