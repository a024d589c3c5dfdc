// The node of an audio or instrument clip: a clip node with the clip's fade events (replaced whole by
// message 8). Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/ClipEventNode.h"
#include "src/main/model-cpp/timeline/PlaybackNoteEvent.h"

#include <vector>

namespace mvr::core {

class NoteClipEvent;
class PlaybackEventList;

class NoteClipEventNode : public ClipEventNode {
public:
    static constexpr unsigned int SET_FADE_EVENTS = 8;

    explicit NoteClipEventNode(NoteClipEvent const* clip);
    ~NoteClipEventNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // True for an instrument clip, false for an audio clip.
    virtual bool isInstrumentNoteClip() const = 0;
    // In beats; 0 for instrument clips.
    virtual double getFadeIn() const { return 0; }
    std::vector<PlaybackNoteEvent> const& getFadeEvents() const;
    // The same as a list; null when the clip has none.
    PlaybackEventList const* getFadeEventList() const { return mFadeEvents; }

private:
    PlaybackEventList* mFadeEvents = nullptr;
};

} // namespace mvr::core
