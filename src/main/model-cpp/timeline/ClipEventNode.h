// The nodes of clip events as the clip sequencer reads them: the clip's start, effective start and
// length (EventNode), its content timeline's node, and for audio clips the fade-in, which moves the
// effective start earlier when it is negative. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

class ClipContentTimelineNode;
class PlaybackEventList;

class ClipEventNode : public EventNode {
public:
    using EventNode::EventNode;
    ~ClipEventNode() override = default;

    ClipContentTimelineNode* getClipContentTimeline() const { return mContent; }
    void setClipContentTimeline(ClipContentTimelineNode* content) { mContent = content; }

private:
    ClipContentTimelineNode* mContent = nullptr;
};

// A clip of notes or audio. An arranger clip's fade records arrive whole with message 8 (carried by a
// PlaybackEventsArguments block, which owns them until the node takes them); the replaced list is freed
// off the audio thread.
class NoteClipEventNode : public ClipEventNode {
public:
    static constexpr unsigned int SET_FADE_EVENTS = 8;

    using ClipEventNode::ClipEventNode;
    ~NoteClipEventNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    virtual bool isInstrumentNoteClip() const = 0;
    // Quarter notes; 0 for an instrument clip.
    virtual double getFadeIn() const { return 0.0; }
    // Null when the clip has none.
    PlaybackEventList const* getFadeEvents() const { return mFadeEvents; }

private:
    PlaybackEventList* mFadeEvents = nullptr;
};

class InstrumentNoteClipEventNode : public NoteClipEventNode {
public:
    using NoteClipEventNode::NoteClipEventNode;
    bool isInstrumentNoteClip() const override { return true; }
};

class AudioNoteClipEventNode : public NoteClipEventNode {
public:
    static constexpr unsigned int SET_FADE_IN_TIME = 9;

    using NoteClipEventNode::NoteClipEventNode;
    bool isInstrumentNoteClip() const override { return false; }
    double getFadeIn() const override { return mFadeIn; }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // A negative fade-in starts the clip that much earlier.
    void updateEffectiveStartTime() override;
    void setFadeIn(double beats);

private:
    double mFadeIn = 0.0;
};

} // namespace mvr::core
