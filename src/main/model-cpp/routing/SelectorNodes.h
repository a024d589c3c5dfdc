// The nodes of the selectors. A source selector node makes the selected source's audio and notes
// available to a track or a routing component, optionally delayed by the compensation delay, and passes
// the notes through the owning track's channel note modifier. A destination selector node only stands
// for its model object: the routing is done by the destination bus the source is added to.
//
// Threads: constructed on the "Object Manager" thread; messages and processing on the audio thread.
// The delay ring and the note buffer are made at construction; nothing allocates afterwards.
#pragma once

#include "src/main/cpp/core/ChannelNoteModifier.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstdint>
#include <vector>

namespace mvr::core {

class AudioSourceNode;
class NoteSourceNode;
class SourceIoBusNode;
class TrackNode;

// Note events delayed by whole frames: events wait in a ring of fixed room, made at construction, until
// the chunk their delayed time falls in. An event that finds the ring full is dropped. Audio thread.
class NoteDelayLine {
public:
    static constexpr size_t ROOM = 1024;

    NoteDelayLine() : mPending(ROOM) {}

    // This chunk's events of in go in; those due within the chunk's frames come out in out, in order.
    void process(engine::EventOutport const* in, engine::EventOutport& out, int delayFrames, uint32_t frames);
    size_t getPendingCount() const { return mCount; }
    void clear() { mHead = mCount = 0; }

private:
    struct Pending {
        int64_t due; // in 1/256 frame, on the line's own clock
        engine::NoteEvent event;
    };

    std::vector<Pending> mPending;
    size_t mHead = 0;
    size_t mCount = 0;
    int64_t mNow = 0; // the chunk's start, in 1/256 frame
};

class alignas(64) IoBusSelectorNode : public EngineObjectNode {
public:
    using EngineObjectNode::EngineObjectNode;
};

class alignas(64) SourceSelectorNode : public IoBusSelectorNode {
public:
    // Model to node: 0 the selected source (node pointer, none when cleared), 1 the compensation delay
    // (int32), 2 whether it is compensated (bool).
    enum Message : unsigned int { SET_SOURCE = 0, SET_COMPENSATION_DELAY = 1, SET_SHOULD_COMPENSATE_DELAY = 2 };
    // The longest compensation delay the ring holds, in frames; longer delays are cut to it.
    static constexpr int MAX_COMPENSATION_DELAY = 32768;
    static constexpr unsigned int NOTE_EVENT_CAPACITY = 256;

    SourceSelectorNode(EngineObject const* object, SourceIoBusNode* source, int delay, bool compensate);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void afterDocumentNodeCreated(EngineObject const* object) override;

    // The track whose input this is, with its channel note modifier settings; none outside tracks.
    void setTrack(TrackNode* track, engine::ChannelNoteModifierSettings* settings);
    // Stores the source and re-points the delays (notes of the old source still waiting in the note
    // delay come out all the same, so that none is left sounding); fromMessage marks a change the model
    // made.
    void updateSource(SourceIoBusNode* source, bool fromMessage);

    SourceIoBusNode* getSource() const { return mSource; }
    AudioSourceNode* getAudioSource() const;
    NoteSourceNode* getNoteSource() const;
    bool canMonitorAudioSource() const;
    bool canMonitorNoteSource() const;
    engine::EventOutport* getNoteSourcePort();
    engine::AudioOutport* getDelayCompensatedAudioOutport();
    engine::EventOutport* getDelayCompensatedNoteOutport();
    int getEffectivePDC() const { return mShouldCompensate ? mDelay : 0; }
    bool isDelayRunning() const { return mShouldCompensate && mDelay > 0; }
    bool shouldProcessBeforeRecording() const;
    TrackNode* getTrack() const { return mTrack; }

    // Audio thread.
    void processf(engine::Context const* context);
    void processBeforeRecording(engine::Context const* context);

private:
    void applyDelay();
    void processNotes();

    SourceIoBusNode* mSource = nullptr;
    bool mIsAudio = false;
    bool mIsNote = false;
    int mDelay;
    bool mShouldCompensate;
    engine::SampleDelay mAudioDelay;
    engine::AudioOutport mDelayedAudio;
    TrackNode* mTrack = nullptr;
    engine::ChannelNoteModifierSettings* mNoteSettings = nullptr;
    engine::ChannelNoteModifier mModifier;
    engine::EventOutport mNotes;
    NoteDelayLine mNoteDelay;
    engine::EventOutport mDelayedNotes;
};

class alignas(64) DestinationSelectorNode : public IoBusSelectorNode {
public:
    using IoBusSelectorNode::IoBusSelectorNode;
};

} // namespace mvr::core
