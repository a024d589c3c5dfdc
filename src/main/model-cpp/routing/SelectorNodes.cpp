/*
 * Offers the selected source in two forms: its output delayed by the compensation delay, and its
 * notes passed through the track's channel note modifier. Messages change the source or the delay;
 * updateSource records which kinds of source it is, and the getters and process steps rely on
 * those flags. Each chunk processf fills the delayed buffers and the modified notes, except for a
 * non-live source on a track, whose notes wait for processBeforeRecording. The modifier reads the
 * source's undelayed notes, so the two forms are independent.
 */
#include "src/main/model-cpp/routing/SelectorNodes.h"

#include "model-gen/mavro_core/SourceIoBusBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/SourceSelector.h"
#include "src/main/model-cpp/track/TrackNodes.h"

#include <algorithm>

namespace mvr::core {

namespace {

// The note port type of note events.
constexpr engine::PortType NOTE_EVENTS = 12;

// Negative delays become 0 and 40000 becomes 32768, which keeps the delay within the room of the
// audio ring.
int clampedDelay(int delay) {
    return std::clamp(delay, 0, SourceSelectorNode::MAX_COMPENSATION_DELAY);
}

} // namespace

// Audio thread.
void NoteDelayLine::process(engine::EventOutport const* in, engine::EventOutport& out, int delayFrames,
                            uint32_t frames) {
    auto* output = static_cast<engine::EventBuffer<engine::NoteEvent>*>(out.getEventBuffer());
    output->clear();
    // Times are kept in 1/256 frame, so a delay of 100 frames is 25600. Without an input port
    // nothing is added, but waiting events still come out below.
    int64_t const delay = int64_t(delayFrames) * 256;
    uint16_t const count = in != nullptr ? in->getNumEvents() : 0;
    for (unsigned i = 0; i < count; ++i) {
        engine::NoteEvent const& event = *in->getEventAt<engine::NoteEvent>(i);
        if (mCount == mPending.size())
            break;
        // An event stamped as before the chunk counts as lying at its start, so that the marker
        // value does not enter the sum.
        int64_t const time = event.time == engine::TIME_BEFORE_CHUNK ? 0 : event.time;
        Pending& slot = mPending[(mHead + mCount) % mPending.size()];
        slot.due = mNow + time + delay;
        slot.event = event;
        ++mCount;
    }
    int64_t const end = mNow + int64_t(frames) * 256;
    // An event due exactly at the chunk's end waits for the next one. With a delay of 100 frames
    // and chunks of 64, an event at time 0 of the first chunk is due at 25600; that chunk ends at
    // 16384, so it leaves in the second with time 9216, which is frame 36.
    while (mCount > 0 && mPending[mHead].due < end) {
        engine::NoteEvent event = mPending[mHead].event;
        event.time = static_cast<engine::time_fx1616>(mPending[mHead].due - mNow);
        output->addEvent(event);
        mHead = (mHead + 1) % mPending.size();
        --mCount;
    }
    mNow = end;
}

// The audio ring has room for the longest delay plus one full chunk. No track is set yet, so
// storing the first source notifies nobody.
SourceSelectorNode::SourceSelectorNode(EngineObject const* object, SourceIoBusNode* source, int delay, bool compensate)
    : IoBusSelectorNode(object), mDelay(clampedDelay(delay)), mShouldCompensate(compensate),
      mAudioDelay(MAX_COMPENSATION_DELAY + IoBusNode::MAX_CHUNK_FRAMES, 2),
      mDelayedAudio(IoBusNode::MAX_CHUNK_FRAMES, 2), mNotes(NOTE_EVENTS, NOTE_EVENT_CAPACITY),
      mDelayedNotes(NOTE_EVENTS, NOTE_EVENT_CAPACITY) {
    mDelayedAudio.getBuffer()->clear();
    applyDelay();
    updateSource(source, false);
}

void SourceSelectorNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case SET_SOURCE:
        // A cleared selection arrives as a null pointer; dynamic_cast passes null through, and
        // updateSource then clears both kind flags.
        updateSource(dynamic_cast<SourceIoBusNode*>(static_cast<EngineObjectNode*>(arguments->doGetNodePointer(0))),
                     true);
        break;
    case SET_COMPENSATION_DELAY:
        mDelay = clampedDelay(arguments->getInt(0));
        applyDelay();
        break;
    case SET_SHOULD_COMPENSATE_DELAY:
        mShouldCompensate = arguments->getBool(0);
        applyDelay();
        break;
    default:
        break;
    }
}

engine::ProcessableAndProcessFunc SourceSelectorNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &SourceSelectorNode::processf);
}

// Stores the same source again, this time as a change, so that a track set since construction is
// told about it.
void SourceSelectorNode::afterDocumentNodeCreated(EngineObject const*) {
    updateSource(mSource, true);
}

void SourceSelectorNode::setTrack(TrackNode* track, engine::ChannelNoteModifierSettings* settings) {
    mTrack = track;
    mNoteSettings = settings;
}

// Only the audio delay has to be told; the note delay is handed the current value on each run.
// With compensation off the delay time becomes 0.
void SourceSelectorNode::applyDelay() {
    mAudioDelay.setDelayTime(static_cast<unsigned>(getEffectivePDC()));
}

void SourceSelectorNode::updateSource(SourceIoBusNode* source, bool fromMessage) {
    mSource = source;
    // The kinds are found once per change so that the getters can use a static_cast. Both flags
    // are false for a null source, which is why code that has tested a flag uses mSource without a
    // null check.
    mIsAudio = dynamic_cast<AudioSourceNode*>(source) != nullptr;
    mIsNote = dynamic_cast<NoteSourceNode*>(source) != nullptr;
    // A new source on a track: the track rewires its inputs and ends its live notes, and the notes the
    // old source left sounding are forgotten.
    if (mTrack != nullptr && fromMessage) {
        mTrack->sourceChanged();
        mModifier.reset();
    }
}

AudioSourceNode* SourceSelectorNode::getAudioSource() const {
    return mIsAudio ? static_cast<AudioSourceNode*>(mSource) : nullptr;
}

NoteSourceNode* SourceSelectorNode::getNoteSource() const {
    return mIsNote ? static_cast<NoteSourceNode*>(mSource) : nullptr;
}

bool SourceSelectorNode::canMonitorAudioSource() const {
    return mIsAudio && mSource->isLiveInput();
}

bool SourceSelectorNode::canMonitorNoteSource() const {
    return mIsNote && mSource->isLiveInput();
}

engine::EventOutport* SourceSelectorNode::getNoteSourcePort() {
    return mIsNote ? &mNotes : nullptr;
}

// While no delay runs, this is the source's own port, so nothing is copied. The answer can change
// with a delay or source message, so callers should ask again each chunk.
engine::AudioOutport* SourceSelectorNode::getDelayCompensatedAudioOutport() {
    if (!mIsAudio)
        return nullptr;
    return isDelayRunning() ? &mDelayedAudio : getAudioSource()->getBusOutport();
}

engine::EventOutport* SourceSelectorNode::getDelayCompensatedNoteOutport() {
    if (!mIsNote)
        return nullptr;
    return isDelayRunning() ? &mDelayedNotes : getNoteSource()->getNoteOutport();
}

bool SourceSelectorNode::shouldProcessBeforeRecording() const {
    return mSource != nullptr && !mSource->isLiveInput() && mTrack != nullptr;
}

// Audio thread.
void SourceSelectorNode::processf(engine::Context const* context) {
    if (shouldProcessBeforeRecording())
        return; // the track's recorder runs the notes before it records
    // The delayed audio buffer holds MAX_CHUNK_FRAMES frames, so a longer chunk is cut to that.
    uint32_t const frames = std::min(context->getLen(), IoBusNode::MAX_CHUNK_FRAMES);
    if (isDelayRunning() && mIsNote)
        mNoteDelay.process(getNoteSource()->getNoteOutport(), mDelayedNotes, getEffectivePDC(), frames);
    if (isDelayRunning() && mIsAudio) {
        // A source without a buffer feeds silence, so the ring keeps moving and audio already in
        // it still comes out.
        engine::AudioBuffer const* in = getAudioSource()->getBuffer();
        if (in != nullptr)
            mAudioDelay.process(*in, *mDelayedAudio.getBuffer(), frames);
        else
            mAudioDelay.process(*engine::NULLPORT_STEREO.getBuffer(), *mDelayedAudio.getBuffer(), frames);
    }
    processNotes();
}

// Tests the opposite of the condition in processf, so the notes go through the modifier in one of
// the two calls and not in both.
void SourceSelectorNode::processBeforeRecording(engine::Context const*) {
    if (shouldProcessBeforeRecording())
        processNotes();
}

void SourceSelectorNode::processNotes() {
    auto* out = static_cast<engine::EventBuffer<engine::NoteEvent>*>(mNotes.getEventBuffer());
    // Cleared before the early returns, so that readers do not see the previous chunk's notes once
    // the track, the settings or the note source are gone.
    out->clear();
    if (mTrack == nullptr || mNoteSettings == nullptr || !mIsNote)
        return;
    // Runs before the port is checked, so the modifier gets its per-chunk step even when the
    // source has no note port.
    mModifier.beforeProcess(*mNoteSettings, mNotes);
    engine::EventOutport* in = getNoteSource()->getNoteOutport();
    if (in == nullptr)
        return;
    uint16_t const count = in->getNumEvents();
    for (unsigned i = 0; i < count; ++i)
        mModifier.processNoteEvent(*mNoteSettings, mNotes, *in->getEventAt<engine::NoteEvent>(i));
}

} // namespace mvr::core
