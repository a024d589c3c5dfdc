/*
 * Follows a track chunk by chunk in the engine and turns its input, notes and parameter changes
 * into queued file data and messages. processf skips a quiet chunk or lets processAwake split it
 * at transport, sequencer and pending-change frames; the stretch before each split is processed
 * first, then performAction changes the state. Setters called between chunks leave requests that
 * the next awake chunk applies. The arrangement clip and the slot recording can share one audio
 * file, which closes when neither uses it. Two writers alternate so that an old file can finish
 * its latency tail while a new one starts.
 */
#include "src/main/model-cpp/recording/TrackRecorderNode.h"

#include "base/core/Assert.h"
#include "model-gen/mavro_core/RecordingMode.h"
#include "pindra/core/ObjectManager.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/matrix/MatrixSlotNode.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProvider.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProviderNode.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/SelectorNodes.h"
#include "src/main/model-cpp/timeline/NoteClipEventNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

namespace {

std::atomic<int> nextAudioFileId{1};

// Beat times are fixed point with 32 fraction bits: 6442450944 times this factor is 1.5 beats. The
// tick's sample time in processRange is scaled by the same factor.
constexpr double BEAT_TIME_UNIT = 1.0 / 4294967296.0;
constexpr engine::PortType BOOL_EVENTS = 25;

// The beat the transport's history held `latency` frames before frame f of this chunk; the history's
// newest entry is the chunk's last frame.
engine::BeatTime beatBefore(engine::Context const* ctx, engine::TypedDelay<engine::BeatTime> const* history, int f,
                            int latency, bool steady) {
    if (latency == 0 || history == nullptr)
        return steady ? ctx->getBeatTimeSteadyAt(f) : ctx->getBeatTimeAt(f);
    // Worked through: with 512 frames, f = 500 and a latency of 100, the index is 111. Counting
    // 111 back from the last frame, 511, gives 400, which is 100 frames before f.
    return history->getDelayed(int64_t(ctx->getLen()) - 1 - f + latency);
}

// An atom without a ValueAtomNode counts as not started, and setStarted does nothing for it, so
// the two stay consistent.
bool isStarted(ValueAtom* atom) {
    auto* node = dynamic_cast<ValueAtomNode*>(atom->getNode());
    return node != nullptr && node->isWritingAutomation();
}

void setStarted(ValueAtom* atom, bool started) {
    if (auto* node = dynamic_cast<ValueAtomNode*>(atom->getNode()))
        node->setWritingAutomation(started);
}

void setManualOverride(ValueAtom* atom, bool on) {
    if (auto* node = dynamic_cast<ValueAtomNode*>(atom->getNode()))
        node->setManualOverride(on);
}

} // namespace

// ---- the writers' reports ----

void TrackRecorderNode::Writer::setReportTarget(TrackRecorder* recorder, pindra::core::ObjectManager* manager) {
    // Both pointers are needed for a report; while either is null the writer's errors and finished
    // files are not passed on.
    mRecorder = recorder;
    mObjectManager = manager;
}

void TrackRecorderNode::Writer::handleWriteError(engine::Filename path, base::core::IOException const& exception) {
    if (mObjectManager == nullptr || mRecorder == nullptr)
        return;
    // The smart pointer captured by the lambda keeps the recorder alive until the report has run.
    // Path and message are copied out first because the exception is only referenced here and need
    // not outlive the call.
    base::core::SmartPtr<TrackRecorder> recorder(mRecorder);
    base::core::String const file = path.getPath();
    base::core::String const message = exception.getMessage();
    mObjectManager->asyncExec([recorder, file, message]() { recorder->onErrorWritingAudioFile(file, message); });
}

void TrackRecorderNode::Writer::finishedWritingAudioFileInBackground(int fileId, unsigned long lengthInFrames,
                                                                     base::core::String errorMessage) {
    if (mObjectManager == nullptr || mRecorder == nullptr)
        return;
    base::core::SmartPtr<TrackRecorder> recorder(mRecorder);
    int64_t const length = int64_t(lengthInFrames);
    // The error text is captured by value together with the id and length, since the lambda runs
    // after this method has returned.
    mObjectManager->asyncExec([recorder, fileId, length, errorMessage]() {
        recorder->onFinishedWritingAudioFile(fileId, length, errorMessage);
    });
}

// ---- the node ----

TrackRecorderNode::TrackRecorderNode(TrackRecorder const* recorder, pindra::core::ObjectManager* manager)
    : ClipRecorderNode(recorder), mRecordingActive(BOOL_EVENTS, RECORDING_ACTIVE_CAPACITY) {
    // These reserves are hard limits, not hints: recordAutomationFromValueAtom and the note-on
    // case compare size with capacity and drop what does not fit, so that adding an entry does not
    // allocate.
    mPendingAutomation.reserve(PENDING_AUTOMATION_RESERVE);
    mArrangementPlayingNotes.reserve(PLAYING_NOTES_RESERVE);
    mLauncherPlayingNotes.reserve(PLAYING_NOTES_RESERVE);
    for (engine::NoteEvent& slot : mRing)
        slot.type = 9; // none
    // The cast is needed because the writers' reports call non-const methods of the recorder,
    // while the node receives it as const.
    for (Writer& writer : mWriters)
        writer.setReportTarget(const_cast<TrackRecorder*>(recorder), manager);
}

TrackRecorderNode::~TrackRecorderNode() {
    // The writer thread may still hold tasks of these writers: every file is finished and the queue
    // run up to here before they go.
    for (Writer& writer : mWriters) {
        // The tail is completed before the close is queued, otherwise the file would end short of
        // its latency frames. An id of -1 marks a writer with no file to close.
        writer.finishLatencyTailWithSilence();
        if (writer.getAudioFileId() != -1)
            writer.queueClose(writer.getCloseBeat());
    }
    // A second loop, so that the closes of both writers are queued before the first ping.
    for (Writer& writer : mWriters)
        writer.ping();
}

void TrackRecorderNode::init() {
    ComponentNode::init();
    emitRecordingActive(false);
    auto const* recorder = static_cast<TrackRecorder const*>(getModelObject());
    // Without a provider the pointer stays as it is, and startRecordingAudioFile handles the null
    // case by queuing a failed open.
    EngineRecordedFileNameProvider* provider = recorder->getRecordedFileNameProvider();
    if (provider != nullptr)
        mFileNameProvider = static_cast<EngineRecordedFileNameProviderNode*>(provider->createEngineObjectNode());
}

// Messages without arguments are ignored. A new provider affects the next file only, because
// startRecordingAudioFile asks for the base name and number once, when a file starts.
void TrackRecorderNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    if (message == TrackRecorder::SET_FILE_NAME_PROVIDER_MESSAGE) {
        mFileNameProvider = static_cast<EngineRecordedFileNameProviderNode*>(arguments->doGetNodePointer(0));
    } else if (message == TrackRecorder::SIMULATE_ERROR_MESSAGE) {
        for (Writer& writer : mWriters)
            writer.setSimulatedError(arguments->getInt(0));
    }
}

// The counter is shared by the recorder nodes of the process, so two tracks do not get the same
// id. Relaxed order is enough because only the uniqueness of the number matters.
int TrackRecorderNode::getNextAudioFileId() {
    return nextAudioFileId.fetch_add(1, std::memory_order_relaxed);
}

// Alternates between the two writers: 0 is followed by 1, and any other value, including a
// negative one before the first file, by 0. The writer left behind can go on receiving its latency
// tail.
TrackRecorderNode::Writer& TrackRecorderNode::getNewSampleWriter() {
    mCurrentWriter = mCurrentWriter == 0 ? 1 : 0;
    Writer& writer = mWriters[mCurrentWriter];
    // A third file within one latency period: the earlier file keeps its length and close beat.
    writer.finishLatencyTailWithSilence();
    return writer;
}

void TrackRecorderNode::sendAudioFileStarts(int fileId, int recordingNumber, unsigned int sampleRate,
                                            unsigned int channels) {
    // The receiver reads these by position, so their order is part of the message. The recording
    // number is 0 when there was no provider.
    auto* arguments = new engine::Arguments();
    arguments->addInt(fileId)
        ->addNodePointer(mFileNameProvider)
        ->addInt(recordingNumber)
        ->addInt(int(sampleRate))
        ->addInt(int(channels));
    postMessage(AUDIO_FILE_STARTS_MESSAGE, arguments);
}

// Without a provider the writer gets a failed open, yet the start message and the flag go on as
// usual. The clips then still have a file id to refer to, and stopping works the same way.
void TrackRecorderNode::startRecordingAudioFile(int fileId, unsigned int sampleRate, unsigned int channels,
                                                unsigned int latencyFrames) {
    Writer& writer = getNewSampleWriter();
    int recordingNumber = 0;
    if (mFileNameProvider == nullptr) {
        engine::SampleDescription description;
        description.bitDepth = engine::SampleDescription::BIT_DEPTH_24;
        description.channels = channels;
        description.sampleRate = sampleRate;
        writer.queueFailedOpen(fileId, description, "No recorded-file-name provider for the recording");
    } else {
        recordingNumber = mFileNameProvider->getNextRecordingNumber();
        writer.startRecordingAudioFile(fileId, mFileNameProvider->getBaseName(), recordingNumber, sampleRate, channels,
                                       latencyFrames);
    }
    sendAudioFileStarts(fileId, recordingNumber, sampleRate, channels);
    mLauncherFlags |= WRITING_AUDIO_FILE_FLAG;
    // Beat positions inside a file count from its start, so the count begins anew with each file.
    mAudioFileElapsed = 0;
}

void TrackRecorderNode::stopRecordingAudioFile() {
    double const closeBeat = double(mAudioFileElapsed) * BEAT_TIME_UNIT;
    Writer& writer = getCurrentSampleWriter();
    // While latency frames are outstanding the file cannot close yet. The close beat is stored
    // with the writer, and processAudioWriter goes on feeding it input until the tail is complete.
    if (writer.getLatencyTail() <= 0)
        writer.queueClose(closeBeat);
    else
        writer.setCloseBeat(closeBeat);
    postMessage(AUDIO_FILE_ENDS_MESSAGE, nullptr);
    // From here on processAudioWriter no longer treats the writer as current, so it receives tail
    // frames instead of ordinary data.
    mLauncherFlags &= uint8_t(~WRITING_AUDIO_FILE_FLAG);
}

void TrackRecorderNode::processAudioWriter(engine::AudioBuffer const* input, unsigned int from, unsigned int to,
                                           bool realTime) {
    if (to <= from)
        return;
    // Without an input the null port's buffer is written, so a file that is open keeps gaining
    // frames along with the chunk.
    engine::AudioBuffer const* source = input != nullptr ? input : engine::NULLPORT_STEREO.getBuffer();
    bool const writing = isWritingAudioFile();
    if (writing && mCurrentWriter >= 0) {
        Writer& writer = mWriters[mCurrentWriter];
        writer.queueWriteData(*source, from, to - from);
        if (!realTime)
            writer.ping();
    }
    for (int index = 0; index < 2; ++index) {
        // The writer in use already got these frames above. When no file is being written, both
        // writers may have a tail and both are visited.
        if (writing && index == mCurrentWriter)
            continue;
        Writer& writer = mWriters[index];
        if (writer.getLatencyTail() > 0) {
            writer.queueLatencyTail(*source, from, to - from);
            if (!realTime)
                writer.ping();
        }
    }
}

// ---- notes ----

bool TrackRecorderNode::addNoteEventToRing(engine::NoteEvent const& event) {
    // One slot stays unused so that equal indices mean empty. A ring of 8 would hold 7 events, and
    // index 7 would be followed by 0; the mask requires a size that is a power of two.
    int32_t const next = (mRingWrite + 1) & (NOTE_RING_SIZE - 1);
    if (next == mRingRead) {
        // Full: unread events stay as they are.
        ++mDroppedNoteEvents;
        return false;
    }
    mRing[mRingWrite] = event;
    mRingWrite = next;
    return true;
}

// The pointer refers to the slot itself, which later events may overwrite once it is popped, so a
// caller copies the event before calling popNoteEvent.
engine::NoteEvent const* TrackRecorderNode::peekNoteEvent() const {
    return mRingRead == mRingWrite ? nullptr : &mRing[mRingRead];
}

void TrackRecorderNode::popNoteEvent() {
    if (mRingRead != mRingWrite)
        mRingRead = (mRingRead + 1) & (NOTE_RING_SIZE - 1);
}

// Event times are relative to the start of the current chunk, in frames times 256. After a chunk
// of 512 frames, an event at frame 600 becomes frame 88 of the next one, and an unread event at
// frame 10 becomes -502.
void TrackRecorderNode::ageNoteRing(int chunkLength, double sampleRate) {
    for (int32_t i = mRingRead; i != mRingWrite; i = (i + 1) & (NOTE_RING_SIZE - 1))
        mRing[i].time -= engine::time_fx1616(chunkLength) * 256;
    // Unread events are kept for about a tenth of a second, so a recording that begins shortly
    // after a note can still take it. At 48000 Hz and 512 frames the limit is 512 - 4800 = -4288.
    // Only the front is tested, which relies on events arriving in time order.
    int32_t const oldest = chunkLength - int32_t(sampleRate) / 10;
    while (mRingRead != mRingWrite && (mRing[mRingRead].time >> 8) < oldest)
        mRingRead = (mRingRead + 1) & (NOTE_RING_SIZE - 1);
}

std::vector<TrackRecorderNode::PlayingNote>& TrackRecorderNode::getPlayingNotesList(RecordingMode const* mode) {
    if (mode == RecordingMode::ARRANGEMENT)
        return mArrangementPlayingNotes;
    if (mode == RecordingMode::LAUNCHER)
        return mLauncherPlayingNotes;
    QUENDA_ILLEGAL_STATE("Unknown recording mode");
}

// The answer -1 makes the callers ignore note-offs and expressions whose note is not being
// recorded, such as one that was dropped for lack of room.
int TrackRecorderNode::findPlayingNoteIndex(RecordingMode const* mode, engine::NoteEvent const& event) {
    std::vector<PlayingNote> const& notes = getPlayingNotesList(mode);
    int32_t const id = computeNoteId(event);
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].noteId == id)
            return int(i);
    return -1;
}

// Here position is measured in the clip and u in beats from the start of the current range. A
// note's own time is u plus its length so far, which works because extendPlayingNotes adds the
// range's whole length only after its events are handled.
void TrackRecorderNode::processNoteEvent(RecordingMode* mode, engine::BeatTime position, engine::BeatTime u,
                                         engine::NoteEvent const& event) {
    std::vector<PlayingNote>& notes = getPlayingNotesList(mode);
    int32_t const id = computeNoteId(event);
    switch (event.type) {
    case engine::NoteEvent::NOTE_ON: {
        // The list never grows on the audio thread: a note beyond its room is not recorded.
        if (notes.size() >= notes.capacity()) {
            // Nothing is posted for a dropped note, and its later events find no entry in the
            // list, so the model sees no part of it.
            ++mDroppedNotes;
            break;
        }
        auto* arguments = new engine::Arguments();
        arguments->addPointer(mode)
            ->addBeatTime(position)
            ->addInt(id)
            ->addInt(event.channel & 15)
            ->addInt(event.key)
            ->addFloat(event.transition.value);
        postMessage(NOTE_STARTS_MESSAGE, arguments);
        // The length starts at -u to cancel the part of the range before the note. With a range of
        // 1 beat and u = 0.25 it is -0.25 now and 0.75 after the range. A note-off at u = 0.5 in
        // the same range gives 0.5 - 0.25 = 0.25.
        notes.emplace_back(position, id, -u);
        break;
    }
    case engine::NoteEvent::NOTE_OFF: {
        int const index = findPlayingNoteIndex(mode, event);
        if (index < 0)
            break;
        auto* arguments = new engine::Arguments();
        arguments->addPointer(mode)->addBeatTime(u + notes[index].length)->addInt(id)->addFloat(event.transition.value);
        postMessage(NOTE_ENDS_MESSAGE, arguments);
        notes.erase(notes.begin() + index);
        break;
    }
    case engine::NoteEvent::TRANSPOSE:
    case engine::NoteEvent::AMPLITUDE:
    case engine::NoteEvent::PAN:
    case engine::NoteEvent::TIMBRE:
    case engine::NoteEvent::PRESSURE: {
        int const index = findPlayingNoteIndex(mode, event);
        if (index < 0)
            break;
        auto* arguments = new engine::Arguments();
        arguments->addPointer(mode)->addBeatTime(u + notes[index].length)->addInt(id)->addFloat(event.transition.value);
        // The event type is added to the base to form the message number, so the five type values
        // and the receiver's numbering have to stay in step.
        postMessage(NOTE_EXPRESSION_MESSAGE_BASE + unsigned(event.type), arguments);
        break;
    }
    case engine::NoteEvent::WRAPPED_MIDI:
        // MIDI is passed on here for the launcher; in the arrangement it is written as track
        // automation by processNoteEventForTrackAutomationWrite.
        if (mode == RecordingMode::LAUNCHER) {
            auto* arguments = new engine::Arguments();
            arguments->addBeatTime(position)->addInt(event.midi);
            postMessage(LAUNCHER_CLIP_MIDI_MESSAGE, arguments);
        }
        break;
    default:
        break;
    }
}

// Sends the total length rather than the increase, so a later message simply replaces an earlier
// one.
void TrackRecorderNode::updateRecordingNoteLength(RecordingMode* mode, int32_t noteId, engine::BeatTime length) {
    auto* arguments = new engine::Arguments();
    arguments->addPointer(mode)->addInt(noteId)->addBeatTime(length);
    postMessage(NOTE_LENGTH_MESSAGE, arguments);
}

// Runs once per range, after its events. Calling it earlier would add the range's length before
// the -u of a note started in that range is in place.
void TrackRecorderNode::extendPlayingNotes(engine::BeatTime rangeLength) {
    for (RecordingMode* mode : {RecordingMode::ARRANGEMENT, RecordingMode::LAUNCHER})
        for (PlayingNote& note : getPlayingNotesList(mode)) {
            note.length += rangeLength;
            updateRecordingNoteLength(mode, note.noteId, note.length);
        }
}

// Ends held notes at the length they have reached. No note-off has supplied a release velocity, so
// a fixed one is used.
void TrackRecorderNode::stopRecordingAllNotes(RecordingMode* mode) {
    std::vector<PlayingNote>& notes = getPlayingNotesList(mode);
    for (PlayingNote const& note : notes) {
        auto* arguments = new engine::Arguments();
        arguments->addPointer(mode)
            ->addBeatTime(note.length)
            ->addInt(note.noteId)
            ->addFloat(HELD_NOTE_RELEASE_VELOCITY);
        postMessage(NOTE_ENDS_MESSAGE, arguments);
    }
    // Clearing leaves the capacity untouched, and that capacity is the limit tested at each
    // note-on.
    notes.clear();
}

} // namespace mvr::core

namespace mvr::core {

// ---- inputs and state set between chunks ----

engine::Outport* TrackRecorderNode::getOutport(unsigned int index) {
    return index == 0 ? &mRecordingActive : nullptr;
}

// Records the request only; isArmed changes when a chunk performs APPLY_ARMING. Several calls
// before that collapse into the last one, and even a repeated value marks a change as pending,
// which keeps the next chunk from being slept through.
void TrackRecorderNode::setArmed(bool armed) {
    mFlags = uint8_t((mFlags & ~ARM_REQUESTED_FLAG) | (armed ? ARM_REQUESTED_FLAG : 0) | ARM_CHANGE_PENDING_FLAG);
}

// The inputs are exchanged by APPLY_INPUT inside a chunk. While a change is pending the early
// return is not taken, so a further call replaces the earlier request. Null is a valid request and
// leaves the recorder without input.
void TrackRecorderNode::setInputSource(SourceIoBusNode* source) {
    bool const pending = (mFlags & INPUT_CHANGE_PENDING_FLAG) != 0;
    if (!pending && source == static_cast<SourceIoBusNode*>(mAudioInput) &&
        source == static_cast<SourceIoBusNode*>(mNoteInput))
        return;
    mPendingInput = source;
    mFlags |= INPUT_CHANGE_PENDING_FLAG;
}

SourceIoBusNode* TrackRecorderNode::getInputSource() const {
    return mAudioInput != nullptr ? static_cast<SourceIoBusNode*>(mAudioInput)
                                  : static_cast<SourceIoBusNode*>(mNoteInput);
}

unsigned int TrackRecorderNode::numInputChannels() const {
    return mAudioInput != nullptr ? mAudioInput->getChannelCount() : 0;
}

bool TrackRecorderNode::shouldPerformInputRecording() const {
    if ((mFlags & RECORDING_FLAG) == 0)
        return false;
    // A launcher clip that plays while the arrangement does not takes the input's place: it is
    // then the clip that is recorded on the arrangement, not the live input.
    if ((mFlags & ARRANGEMENT_PLAYBACK_FLAG) != 0 || mPlayingClip == nullptr)
        return isArmed();
    return false;
}

// Collects changes for the current chunk; processPendingAutomationEvents turns them into points. A
// change beyond the reserved room is counted and dropped.
void TrackRecorderNode::recordAutomationFromValueAtom(ValueAtom* atom, engine::time_fx1616 time, double newValue,
                                                      double previousValue, PendingAutomationValueChangeType type) {
    if (mPendingAutomation.size() >= mPendingAutomation.capacity()) {
        ++mDroppedAutomationChanges;
        return;
    }
    mPendingAutomation.emplace_back(atom, time, newValue, previousValue, type);
}

// ---- messages ----

void TrackRecorderNode::sendBeat(unsigned int message, engine::BeatTime beat) {
    auto* arguments = new engine::Arguments();
    arguments->addBeatTime(beat);
    send(message, arguments);
}

void TrackRecorderNode::sendBeatAndPlayingClip(unsigned int message, engine::BeatTime beat) {
    auto* arguments = new engine::Arguments();
    arguments->addBeatTime(beat)->addNodePointer(mPlayingClip);
    send(message, arguments);
}

void TrackRecorderNode::emitRecordingActive(bool active) {
    static_cast<engine::EventBuffer<engine::BoolEvent>*>(mRecordingActive.getEventBuffer())
        ->addEvent(engine::BoolEvent{0, active});
}

// The flag mirrors the messages sent, so callers test it first to keep begin and end strictly
// paired.
void TrackRecorderNode::beginWritingTrackAutomation(engine::BeatTime beat) {
    sendBeat(TRACK_AUTOMATION_BEGINS_MESSAGE, beat);
    mFlags |= WRITING_TRACK_AUTOMATION_FLAG;
}

void TrackRecorderNode::endWritingTrackAutomation(engine::BeatTime beat) {
    sendBeat(TRACK_AUTOMATION_ENDS_MESSAGE, beat);
    mFlags &= uint8_t(~WRITING_TRACK_AUTOMATION_FLAG);
}

// The message names the playing clip, so this has to run while mPlayingClip still points to it.
void TrackRecorderNode::startLauncherClipAutomationWrite(engine::BeatTime position) {
    sendBeatAndPlayingClip(LAUNCHER_AUTOMATION_STARTS_MESSAGE, position);
    mLauncherFlags |= WRITING_LAUNCHER_AUTOMATION_FLAG;
}

void TrackRecorderNode::stopLauncherClipAutomationWrite(engine::BeatTime position) {
    sendBeat(LAUNCHER_AUTOMATION_ENDS_MESSAGE, position);
    mLauncherFlags &= uint8_t(~WRITING_LAUNCHER_AUTOMATION_FLAG);
}

void TrackRecorderNode::startLauncherClipOverdub(engine::BeatTime position) {
    sendBeatAndPlayingClip(OVERDUB_STARTS_MESSAGE, position);
    mOverdubState = OVERDUBBING;
}

void TrackRecorderNode::stopLauncherClipOverdub(engine::BeatTime position) {
    // Overdub and slot recording share the launcher's list of playing notes. While a slot is
    // recording, the held notes belong to it and must not be ended here.
    if (mSlotKind == NOT_RECORDING)
        stopRecordingAllNotes(RecordingMode::LAUNCHER);
    sendBeat(OVERDUB_ENDS_MESSAGE, position);
    mOverdubState = 0;
}

void TrackRecorderNode::startRecording(engine::Context const* ctx, engine::BeatTime beat, engine::time_fx1616) {
    sendBeat(RECORDING_STARTS_MESSAGE, beat);
    mFlags |= RECORDING_FLAG;
    // With a launcher clip playing, recording starts by putting that clip on the arrangement at
    // this beat; the input stays out unless shouldPerformInputRecording allows it.
    if (mPlayingClip != nullptr) {
        startRecordingLauncherClipOnArranger(ctx, beat, 0);
        mLauncherClipRecordStart = beat;
    }
}

// Closes in the reverse order of startRecording: the clip on the arrangement ends before the
// recording that contains it.
void TrackRecorderNode::stopRecording(engine::Context const* ctx, engine::BeatTime beat, engine::time_fx1616) {
    if (mPlayingClip != nullptr)
        stopRecordingLauncherClipOnArranger(ctx, beat, 0);
    sendBeat(RECORDING_ENDS_MESSAGE, beat);
    mFlags &= uint8_t(~RECORDING_FLAG);
}

// Besides its place on the arrangement the clip reports its own current position, so a clip caught
// in mid-play is recorded from the point it has reached.
void TrackRecorderNode::startRecordingLauncherClipOnArranger(engine::Context const*, engine::BeatTime start,
                                                             engine::BeatTime fadeIn) {
    auto* arguments = new engine::Arguments();
    arguments->addBeatTime(start)
        ->addBeatTime(fadeIn)
        ->addNodePointer(mPlayingClip)
        ->addBeatTime(mLauncherClipPosition);
    send(LAUNCHER_CLIP_ON_ARRANGEMENT_STARTS_MESSAGE, arguments);
    mFlags |= LAUNCHER_CLIP_ON_ARRANGEMENT_FLAG;
    // The track automation window is opened here if the transport has not opened it already, so
    // the clip's parameter changes have a window to go into.
    if (!isWritingTrackAutomation())
        beginWritingTrackAutomation(start);
}

void TrackRecorderNode::stopRecordingLauncherClipOnArranger(engine::Context const* ctx, engine::BeatTime stop,
                                                            engine::BeatTime fadeOut) {
    auto* arguments = new engine::Arguments();
    arguments->addBeatTime(stop)->addBeatTime(fadeOut);
    send(LAUNCHER_CLIP_ON_ARRANGEMENT_ENDS_MESSAGE, arguments);
    mFlags &= uint8_t(~LAUNCHER_CLIP_ON_ARRANGEMENT_FLAG);
    // A window the transport asks for outlives the clip; one that was open just for the clip is
    // closed together with it.
    if (isWritingTrackAutomation() && !ctx->getWriteArrangerAutomation())
        endWritingTrackAutomation(stop);
}

// ---- input and slot recording ----

void TrackRecorderNode::startInputRecording(engine::Context const* ctx, engine::BeatTime beat, engine::time_fx1616) {
    // A source that offers both kinds is recorded as audio, because the audio input is tested
    // first.
    if (mAudioInput != nullptr) {
        startRecordingAudioClip(ctx, beat);
    } else if (mNoteInput != nullptr) {
        mInputKind = RECORDING_NOTES;
        sendBeat(NOTE_CLIP_STARTS_MESSAGE, beat);
    }
    mInputClipStart = mInputClipEnd = beat;
    emitRecordingActive(true);
    mInputElapsed = 0;
}

void TrackRecorderNode::stopInputRecording(engine::Context const* ctx, engine::BeatTime beat,
                                           engine::time_fx1616 time) {
    if (mInputKind == RECORDING_AUDIO) {
        stopRecordingAudioClip(ctx, beat, time, false);
    } else if (mInputKind == RECORDING_NOTES) {
        // Held notes are ended before the clip that contains them.
        stopRecordingAllNotes(RecordingMode::ARRANGEMENT);
        sendBeat(NOTE_CLIP_ENDS_MESSAGE, beat);
    }
    // What was just recorded must not be cleared again, so periodicUpdate continues clearing from
    // this beat.
    mClearedUpTo = beat;
    mInputClipStart = mInputClipEnd = 0;
    mInputKind = NOT_RECORDING;
    emitRecordingActive(false);
}

void TrackRecorderNode::startSlotRecording(engine::Context const* ctx, engine::BeatTime beat, engine::time_fx1616,
                                           MatrixSlotNode* slot) {
    if (mAudioInput != nullptr) {
        startRecordingAudioSlot(ctx, beat, slot);
    } else if (mNoteInput != nullptr) {
        mSlotKind = RECORDING_NOTES;
        auto* arguments = new engine::Arguments();
        arguments->addBeatTime(beat)->addNodePointer(slot);
        send(NOTE_SLOT_STARTS_MESSAGE, arguments);
    }
    emitRecordingActive(true);
    // Positions in a slot are counted from the start of its recording, not taken from the
    // transport.
    mSlotElapsed = 0;
}

void TrackRecorderNode::stopSlotRecording(engine::Context const*) {
    if (mSlotKind == RECORDING_AUDIO) {
        stopRecordingAudioSlot();
    } else if (mSlotKind == RECORDING_NOTES) {
        stopRecordingAllNotes(RecordingMode::LAUNCHER);
        // The end is sent as the recorded length, while the start message carried a transport
        // beat.
        sendBeat(NOTE_SLOT_ENDS_MESSAGE, mSlotElapsed);
    }
    emitRecordingActive(false);
    mSlotKind = NOT_RECORDING;
}

// Seconds queued for the current file: 96000 frames at 48000 Hz give 2.0. A rate of 0 answers 0
// instead of dividing by it.
double TrackRecorderNode::queuedSeconds() {
    double const rate = getCurrentSampleWriter().getDescription().sampleRate;
    return rate > 0 ? double(getCurrentSampleWriter().getQueuedRecordedLength()) / rate : 0.0;
}

// Gives a new clip its place in an audio file. If a file is already being written, for the slot,
// the arrangement or the previous loop pass, the clip points into it at the current beat and
// second; otherwise a new file starts and both are 0.
int TrackRecorderNode::prepareAudioFileForClip(engine::Context const* ctx, engine::BeatTime& beatInFile,
                                               double& secondsInFile) {
    if (isWritingAudioFile()) {
        beatInFile = mAudioFileElapsed;
        secondsInFile = queuedSeconds();
        return getCurrentSampleWriter().getAudioFileId();
    }
    int const fileId = getNextAudioFileId();
    // Kept at 0 or above because it is converted to unsigned below, where a negative recording
    // offset would become a huge frame count.
    int latency = 0;
    if (mAudioInput != nullptr)
        latency = std::max(
            0, mAudioInput->getAudioRecordingLatency(ctx->getTotalProcessingDelay(),
                                                     engine_configuration::EngineConfiguration::getRecordingOffset()));
    startRecordingAudioFile(fileId, unsigned(ctx->getSampleRate()), numInputChannels(), unsigned(latency));
    beatInFile = 0;
    secondsInFile = 0;
    return fileId;
}

void TrackRecorderNode::startRecordingAudioClip(engine::Context const* ctx, engine::BeatTime beat) {
    // The arrangement and slot clips draw ids from the same counter, so both can be recorded at
    // once without sharing an id.
    int32_t const clipId = mAudioClipCounter++;
    engine::BeatTime beatInFile = 0;
    double seconds = 0;
    // Comes before the clip's own message, so the start of a new file is announced before a clip
    // refers to its id.
    int const fileId = prepareAudioFileForClip(ctx, beatInFile, seconds);
    auto* arguments = new engine::Arguments();
    arguments->addInt(clipId)->addBeatTime(beat)->addInt(fileId)->addBeatTime(beatInFile)->addDouble(seconds);
    send(AUDIO_CLIP_STARTS_MESSAGE, arguments);
    mInputAudioClipId = clipId;
    mInputClipStart = mInputClipEnd = beat;
    mInputKind = RECORDING_AUDIO;
}

void TrackRecorderNode::startRecordingAudioSlot(engine::Context const* ctx, engine::BeatTime beat,
                                                MatrixSlotNode* slot) {
    int32_t const clipId = mAudioClipCounter++;
    engine::BeatTime beatInFile = 0;
    double seconds = 0;
    int const fileId = prepareAudioFileForClip(ctx, beatInFile, seconds);
    mSlotKind = RECORDING_AUDIO;
    auto* arguments = new engine::Arguments();
    arguments->addInt(clipId)
        ->addBeatTime(beat)
        ->addNodePointer(slot)
        ->addInt(fileId)
        ->addBeatTime(beatInFile)
        ->addDouble(seconds);
    send(AUDIO_SLOT_STARTS_MESSAGE, arguments);
    // Kept apart from mInputAudioClipId because an arrangement clip may be recorded at the same
    // time and ends on its own.
    mSlotAudioClipId = clipId;
}

// With keepFile the file runs on into another clip and its beat count is left alone. Otherwise the
// count is moved to the given end: if the frame lies at beat 7.999 and the end was quantized to 8,
// 0.001 is added, so clip and file agree on the last beat.
void TrackRecorderNode::stopRecordingAudioClip(engine::Context const* ctx, engine::BeatTime end,
                                               engine::time_fx1616 time, bool keepFile) {
    if (!keepFile)
        mAudioFileElapsed += end - ctx->getBeatTimeAt(int(time >> 8));
    auto* arguments = new engine::Arguments();
    arguments->addInt(mInputAudioClipId)->addBeatTime(end)->addBeatTime(mAudioFileElapsed)->addDouble(queuedSeconds());
    send(AUDIO_CLIP_ENDS_MESSAGE, arguments);
    mInputKind = NOT_RECORDING;
    // The slot may be recording into the same file; then the file stays open and
    // stopRecordingAudioSlot closes it later.
    if (!keepFile && mSlotKind != RECORDING_AUDIO && isWritingAudioFile())
        stopRecordingAudioFile();
}

void TrackRecorderNode::stopRecordingAudioSlot() {
    auto* arguments = new engine::Arguments();
    arguments->addInt(mSlotAudioClipId)
        ->addBeatTime(mSlotElapsed)
        ->addBeatTime(mAudioFileElapsed)
        ->addDouble(queuedSeconds());
    send(AUDIO_SLOT_ENDS_MESSAGE, arguments);
    mSlotKind = NOT_RECORDING;
    // The counterpart of the test in stopRecordingAudioClip: whichever of the two stops last
    // closes the shared file. mSlotKind is reset first so that the state is already right when
    // that happens.
    if (mInputKind != RECORDING_AUDIO && isWritingAudioFile())
        stopRecordingAudioFile();
}

engine::AudioBuffer const* TrackRecorderNode::audioInputBuffer() const {
    return mAudioInput != nullptr ? mAudioInput->getBuffer() : nullptr;
}

// ---- the chunk ----

bool TrackRecorderNode::isOverdubWanted(engine::Context const* ctx) const {
    // The answer can change inside a chunk when a clip starts or the input or arming changes, so
    // processAwake asks again for each range.
    return ctx->isOverdubbingPlayingLauncherClips() && isArmed() && mPlayingClip != nullptr &&
           mPlayingClip->isInstrumentNoteClip() && mNoteInput != nullptr;
}

engine::EventOutport const* TrackRecorderNode::noteInputPort(engine::Context const* ctx) {
    SourceSelectorNode* selector = mTrackNode != nullptr ? mTrackNode->getSourceSelector() : nullptr;
    // A source that is not a live input (another track's notes) is left to the recorder by the selector.
    if (selector != nullptr && selector->shouldProcessBeforeRecording())
        selector->processBeforeRecording(ctx);
    // The track's own input port comes first, and the selector's port is used only where its
    // source can be monitored. A port without an event buffer is reported as null, so the callers
    // need to test for null alone.
    engine::EventOutport const* port = mNoteInputPort;
    if (port == nullptr && selector != nullptr && selector->canMonitorNoteSource())
        port = selector->getNoteSourcePort();
    return port != nullptr && port->getEventBuffer() != nullptr ? port : nullptr;
}

// Events enter the ring even when nothing records notes, because a recording that starts a moment
// later still takes the recent ones.
void TrackRecorderNode::captureNoteInput(engine::EventOutport const* port) {
    if (port == nullptr)
        return;
    unsigned const count = port->getNumEvents();
    for (unsigned i = 0; i < count; ++i)
        addNoteEventToRing(*port->getEventAt<engine::NoteEvent>(i));
}

// Decides from the recorder's state whether later chunks may be skipped. Unread notes still have
// to age, latency tails still need frames, and an event on the recording-active port has to be
// cleared in the next chunk, so each of these keeps the recorder awake.
bool TrackRecorderNode::hasNothingToFollow() const {
    constexpr uint8_t busy = LAUNCHER_CLIP_ON_ARRANGEMENT_FLAG | ARM_CHANGE_PENDING_FLAG | INPUT_CHANGE_PENDING_FLAG |
                             WRITING_TRACK_AUTOMATION_FLAG;
    return (mFlags & busy) == 0 && mLauncherFlags == 0 && mInputKind == NOT_RECORDING && mSlotKind == NOT_RECORDING &&
           mOverdubState == 0 && mRingRead == mRingWrite && mWriters[0].getLatencyTail() <= 0 &&
           mWriters[1].getLatencyTail() <= 0 && !mRecordingActive.hasEventsInThisBlock();
}

// Every test here stands for a step of the awake chunk that would act on this chunk's inputs; what the
// state alone decides was settled by hasNothingToFollow at the end of the last chunk.
bool TrackRecorderNode::canSleepThrough(engine::Context const* ctx, engine::EventOutport const* notes) const {
    // Setters may have left requests since the state was last judged, so these are tested afresh.
    if ((mFlags & (ARM_CHANGE_PENDING_FLAG | INPUT_CHANGE_PENDING_FLAG)) != 0 || !mPendingAutomation.empty() ||
        mRingRead != mRingWrite)
        return false;
    if (notes != nullptr && notes->getNumEvents() > 0)
        return false;
    if (ctx->getRecordingWasStartedAt() >= 0 || ctx->getRecordingWasStoppedAt() >= 0 || ctx->hasTransportJumped() ||
        ctx->hasTransportJumpedFromLoop())
        return false;
    // A transport that records starts a recorder that does not; a recorder that does reports periodically.
    if (ctx->isRecording() != isRecording() || (isRecording() && ctx->shouldPoll()))
        return false;
    if (ctx->getWriteArrangerAutomation())
        return false;
    // A missing port counts as one without events.
    engine::EventOutport const* commands = getTrackSequencerOutport();
    engine::EventOutport const* retriggers = getNoteSequencerLoopRetriggerOutport();
    if ((commands != nullptr && commands->getNumEvents() > 0) ||
        (retriggers != nullptr && retriggers->getNumEvents() > 0))
        return false;
    // With a clip playing and overdub wanted, the chunk has to run the note path, so it is not
    // skipped.
    return mPlayingClip == nullptr || !isOverdubWanted(ctx);
}

void TrackRecorderNode::processf(engine::Context const* ctx) {
    // Fetched before the sleep decision, which needs to know whether notes have arrived.
    engine::EventOutport const* notes = noteInputPort(ctx);
    // mNothingToFollow is not recomputed while sleeping. It stays valid because a skipped chunk
    // moves nothing but the launcher clip position, which hasNothingToFollow does not look at.
    mSlept = mNothingToFollow && canSleepThrough(ctx, notes);
    if (mSlept) {
        // The one thing a quiet chunk moves (processRange's launcher clip position over the whole chunk).
        if (mPlayingClip != nullptr && ctx->isPlaying())
            mLauncherClipPosition += ctx->getBeatTimeDurationForRange(0, engine::time_fx1616(ctx->getLen()) << 8);
        return;
    }
    processAwake(ctx, notes);
    mNothingToFollow = hasNothingToFollow();
}

void TrackRecorderNode::processAwake(engine::Context const* ctx, engine::EventOutport const* notes) {
    int const len = int(ctx->getLen());
    // Offline rendering outruns the writer thread unless the recorder waits for it.
    if (engine::Engine* engine = engine::Engine::getInstance())
        mRealTime =
            !engine->isRenderingOffline() && (engine->getDevice() == nullptr || engine->getDevice()->isRealTime());
    // 1. The recording-active outport keeps only the value in force.
    mRecordingActive.clear();
    engine::BeatTime const chunkStart = ctx->getBeatTimeAt(0);
    // 2. The track automation window.
    bool const writeArranger = ctx->getWriteArrangerAutomation();
    // A window that is no longer requested stays open while isSessionRecording() holds or notes
    // are recorded, because the launcher clip and the MIDI among the notes open it on their own
    // account.
    if (writeArranger && !isWritingTrackAutomation())
        beginWritingTrackAutomation(chunkStart);
    else if (!writeArranger && isWritingTrackAutomation() && !isSessionRecording() && mInputKind != RECORDING_NOTES)
        endWritingTrackAutomation(chunkStart);
    // 3. Notes into the ring.
    captureNoteInput(notes);
    // 4. The chunk's ranges, split at the transport's and the sequencers' events.
    engine::EventOutport const* commands = getTrackSequencerOutport();
    engine::EventOutport const* retriggers = getNoteSequencerLoopRetriggerOutport();
    unsigned const commandCount = commands != nullptr ? commands->getNumEvents() : 0;
    unsigned const retriggerCount = retriggers != nullptr ? retriggers->getNumEvents() : 0;
    unsigned nextCommand = 0;
    unsigned nextRetrigger = 0;
    bool stopHandled = false;
    bool startHandled = false;
    bool jumpHandled = false;
    mPendingAutomationDone = 0;
    int e = 0;
    // Each pass finds the earliest outstanding action at frame d, processes the frames from e to
    // d, performs the action and continues from d. Candidates are accepted at equal frames too, so
    // the one tested last wins a tie. With a stop and a sequencer event both at frame 100, the
    // sequencer event runs first; the next pass has an empty range and performs the stop.
    for (;;) {
        int d = len;
        Action action = Action::NONE;
        engine::ClipEvent const* event = nullptr;
        // Requested changes are given frame 0, so they are applied before later frames are
        // processed; input goes before arming because the two are taken one per pass.
        if ((mFlags & INPUT_CHANGE_PENDING_FLAG) != 0) {
            d = 0;
            action = Action::APPLY_INPUT;
        } else if ((mFlags & ARM_CHANGE_PENDING_FLAG) != 0) {
            d = 0;
            action = Action::APPLY_ARMING;
        }
        int const stopFrame = ctx->getRecordingWasStoppedAt();
        bool stopChosen = false;
        if (!stopHandled && stopFrame >= 0 && stopFrame <= d) {
            d = stopFrame;
            action = Action::STOP;
            stopChosen = true;
        }
        int startFrame = ctx->getRecordingWasStartedAt();
        // Covers a transport that is already recording while this recorder is not, without a start
        // event in this chunk: recording then begins at the current frame. After a stop in the
        // same chunk this is not done.
        if (startFrame < 0 && !stopHandled && ctx->isRecording() && !isRecording())
            startFrame = e;
        bool tie = false;
        if (!startHandled && startFrame >= 0 && startFrame <= d) {
            // When stop and start share a frame only one of them happens: the stop if the recorder
            // is recording, the start if it is not. The switch below marks the other one as
            // handled too.
            tie = stopChosen && startFrame == stopFrame;
            action = tie && isRecording() ? Action::STOP : Action::START;
            d = startFrame;
        }
        int const jumpFrame = ctx->getTransportJumpedAt();
        if (!jumpHandled && ctx->isPlaying() && jumpFrame >= 0 && jumpFrame <= d) {
            // A loop jump continues recording in a new clip, while any other jump ends the input
            // recording, hence the two actions.
            if (ctx->hasTransportJumpedFromLoop()) {
                d = jumpFrame;
                action = Action::JUMP;
            } else if (ctx->hasTransportJumped()) {
                d = jumpFrame;
                action = Action::RELOCATE;
            }
        }
        while (nextCommand < commandCount) {
            auto const* candidate = commands->getEventAt<engine::ClipEvent>(nextCommand);
            int const frame = std::max(0, int(candidate->time >> 8));
            if (frame > d)
                break;
            // These two need no action here and are stepped over, so that they do not hide a later
            // event in the same stretch.
            if (candidate->type == engine::ClipEvent::ABORT_AUTOMATION_OVERRIDE ||
                candidate->type == engine::ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED) {
                ++nextCommand;
                continue;
            }
            d = frame;
            action = Action::SEQUENCER_EVENT;
            event = candidate;
            break;
        }
        if (nextRetrigger < retriggerCount) {
            auto const* candidate = retriggers->getEventAt<engine::ClipEvent>(nextRetrigger);
            int const frame = std::max(0, int(candidate->time >> 8));
            if (frame <= d) {
                d = frame;
                action = Action::LOOP_EVENT;
                event = candidate;
            }
        }
        // An event out of order never moves the chunk back to frames already written.
        d = std::clamp(d, e, len);
        // Mark what was chosen as handled, so that each happens once in the chunk.
        switch (action) {
        case Action::STOP:
            stopHandled = true;
            startHandled = startHandled || tie;
            break;
        case Action::START:
            startHandled = true;
            stopHandled = stopHandled || tie;
            break;
        case Action::JUMP:
        case Action::RELOCATE:
            jumpHandled = true;
            break;
        case Action::SEQUENCER_EVENT:
            // The index moves on only for the event that was chosen. One that lost a tie to the
            // loop event is found again on the next pass.
            ++nextCommand;
            break;
        case Action::LOOP_EVENT:
            ++nextRetrigger;
            break;
        default:
            break;
        }

        // Must precede processRange, which advances mSlotElapsed and mLauncherClipPosition; the
        // points are meant to carry the positions at the start of the range.
        processPendingAutomationEvents(ctx);
        bool const overdubWanted = isOverdubWanted(ctx);
        if (e < d) {
            if (ctx->isPlaying())
                processRange(ctx, e, d, overdubWanted);
            // Runs after processRange, whose warp marker times rely on the queued length not yet
            // including this range. It runs before the action, so that a file closed at d already
            // has its frames. It also runs while the transport stands still.
            processAudioWriter(audioInputBuffer(), unsigned(e), unsigned(d), mRealTime);
        }
        if (mOverdubState == OVERDUBBING && !overdubWanted)
            stopLauncherClipOverdub(mLauncherClipPosition);
        if (isWritingLauncherAutomation() && !ctx->getWriteClipLauncherAutomation())
            stopLauncherClipAutomationWrite(mLauncherClipPosition);
        if (action != Action::NONE)
            performAction(ctx, action, event, d);
        e = d;
        // NONE means that no event was left and the range reached the end of the chunk.
        if (action == Action::NONE)
            break;
    }
    // 5. Ticks of the track automation.
    if (isWritingTrackAutomation())
        for (uint32_t i = 0; i < ctx->getBeatTimeTickCount(); ++i)
            sendBeat(TRACK_AUTOMATION_TICK_MESSAGE, ctx->getBeatTimeTickAt(i)->getBeatTime());
    // 6. Periodic reports.
    if (ctx->shouldPoll())
        periodicUpdate(ctx);
    // 7. A loop jump re-begins the track automation.
    if (ctx->hasTransportJumpedFromLoop() && isWritingTrackAutomation()) {
        // The ticks sent above belong to the pass that ends here, so the window is closed at the
        // loop's end and reopened at its start. The flag stays set throughout.
        sendBeat(TRACK_AUTOMATION_ENDS_MESSAGE, ctx->getLoopEnd());
        sendBeat(TRACK_AUTOMATION_BEGINS_MESSAGE, ctx->getLoopStart());
    }
    // 8, 9.
    ageNoteRing(len, ctx->getSampleRate());
    // List and index are reset together, since the index counts entries of this chunk's list.
    mPendingAutomation.clear();
    mPendingAutomationDone = 0;
}

void TrackRecorderNode::periodicUpdate(engine::Context const* ctx) {
    engine::BeatTime const chunkStart = ctx->getBeatTimeAt(0);
    if (isInputRecording()) {
        // In a chunk with a loop jump the JUMP action has already set the clip's end, and the beat
        // at the chunk's start belongs to the previous pass.
        if (!ctx->hasTransportJumpedFromLoop()) {
            int const latency = ctx->getTotalProcessingDelay();
            engine::TypedDelay<engine::BeatTime> const* history = ctx->getDelayedBeatTimesA();
            // The history's newest entry is the chunk's last frame, so len - 1 steps back is frame
            // 0 and the latency goes further back from there. With 512 frames and a latency of 64,
            // index 575 is the beat 64 frames before the chunk.
            engine::BeatTime const heard =
                history != nullptr ? history->getDelayed(int64_t(ctx->getLen()) + latency - 1) : chunkStart;
            // The end does not pass the start of the chunk and does not move backwards, even if
            // the latency grows.
            mInputClipEnd = std::max(mInputClipEnd, std::min(heard, chunkStart));
            extendRecordingClip(mInputClipEnd);
        }
    } else if (isRecording()) {
        if (mPlayingClip != nullptr) {
            if (chunkStart > 0)
                sendBeat(LAUNCHER_CLIP_ON_ARRANGEMENT_END_MESSAGE, chunkStart);
        } else if (!isSlotRecording() && (mFlags & ARRANGEMENT_PLAYBACK_FLAG) == 0 && chunkStart > mClearedUpTo) {
            // While recording without a clip, input or slot, the stretch passed since the last
            // report is cleared. With mClearedUpTo at 4 and the chunk at 6, 4 to 6 is sent and the
            // next range starts at 6, so the ranges join without a gap.
            auto* arguments = new engine::Arguments();
            arguments->addBeatTime(mClearedUpTo)->addBeatTime(chunkStart);
            send(CLEAR_ARRANGEMENT_RANGE_MESSAGE, arguments);
            mClearedUpTo = chunkStart;
        }
    }
    if (isSlotRecording())
        sendBeat(SLOT_LENGTH_MESSAGE, mSlotElapsed);
    if (isWritingLauncherAutomation())
        sendBeat(LAUNCHER_AUTOMATION_EXTENDED_MESSAGE, mLauncherClipPosition);
}

void TrackRecorderNode::performAction(engine::Context const* ctx, Action action, engine::ClipEvent const* event,
                                      int frame) {
    engine::BeatTime const beat = ctx->getTickQuantizedBeatTimeAt(frame);
    engine::time_fx1616 const time = engine::time_fx1616(frame) << 8;
    switch (action) {
    case Action::START:
        // Comes first because shouldPerformInputRecording tests the recording flag that
        // startRecording sets.
        startRecording(ctx, beat, time);
        if (shouldPerformInputRecording())
            startInputRecording(ctx, beat, time);
        mClearedUpTo = beat;
        break;
    case Action::STOP:
        // The input's clip is ended before the recording itself, so its end message precedes the
        // one that closes the recording.
        if (isInputRecording())
            stopInputRecording(ctx, beat, time);
        if (isRecording())
            stopRecording(ctx, beat, time);
        break;
    case Action::JUMP: {
        engine::BeatTime const before = ctx->getJumpFrom();
        if (isInputRecording()) {
            mInputClipEnd = std::max(mInputClipEnd, before);
            extendRecordingClip(mInputClipEnd);
            if (mInputKind == RECORDING_AUDIO) {
                // The next pass is a new clip in the same file.
                stopRecordingAudioClip(ctx, before, time, true);
                // The file is still marked as being written, so prepareAudioFileForClip gives the
                // new clip the same file id and the place the file has reached.
                startRecordingAudioClip(ctx, beat);
            } else {
                sendBeat(NOTE_CLIP_ENDS_MESSAGE, before);
                mInputClipStart = mInputClipEnd = beat;
                sendBeat(NOTE_CLIP_STARTS_MESSAGE, beat);
            }
            mClearedUpTo = beat;
        } else if (mPlayingClip != nullptr && isRecording()) {
            // The recorded clip is split at the jump: one piece ends at the beat before it, the
            // next begins at the beat after it and takes up the clip's position where it stands.
            stopRecordingLauncherClipOnArranger(ctx, before, 0);
            startRecordingLauncherClipOnArranger(ctx, beat, 0);
        }
        break;
    }
    case Action::RELOCATE:
        if (isInputRecording()) {
            engine::BeatTime const before = ctx->getJumpFrom();
            mInputClipEnd = std::max(mInputClipEnd, before);
            extendRecordingClip(mInputClipEnd);
            stopInputRecording(ctx, before, time);
            // Replaces the value stopInputRecording has just set, which lies before the jump;
            // clearing has to continue from the new place.
            mClearedUpTo = beat;
        }
        break;
    case Action::APPLY_ARMING: {
        // Takes over the requested state and removes the pending mark in one assignment. If the
        // mark stayed, the chunk loop would choose this action again on each pass.
        mFlags = uint8_t((mFlags & ~(ARMED_FLAG | ARM_CHANGE_PENDING_FLAG)) |
                         ((mFlags & ARM_REQUESTED_FLAG) != 0 ? ARMED_FLAG : 0));
        // Outside a recording, or while a launcher clip plays without the arrangement, the input
        // must not record whatever the arming says. In the remaining cases it follows the arming,
        // and arming twice does not restart a running recording.
        if (!isRecording() || ((mFlags & ARRANGEMENT_PLAYBACK_FLAG) == 0 && mPlayingClip != nullptr)) {
            if (isInputRecording())
                stopInputRecording(ctx, beat, time);
        } else if (isArmed()) {
            if (!isInputRecording())
                startInputRecording(ctx, beat, time);
        } else if (isInputRecording()) {
            stopInputRecording(ctx, beat, time);
        }
        // Disarming ends a slot recording as well, even when the transport is not recording.
        if (!isArmed() && isSlotRecording())
            stopSlotRecording(ctx);
        break;
    }
    case Action::APPLY_INPUT:
        // What is being recorded ends before the inputs are exchanged, so no clip continues with a
        // different source.
        if (isInputRecording())
            stopInputRecording(ctx, beat, time);
        if (isSlotRecording())
            stopSlotRecording(ctx);
        if (mPendingInput != nullptr) {
            // A source may be audio, notes or both; each cast yields null for the kind it does not
            // offer.
            mAudioInput = dynamic_cast<AudioSourceNode*>(mPendingInput);
            mNoteInput = dynamic_cast<NoteSourceNode*>(mPendingInput);
            mPendingInput = nullptr;
            if ((mAudioInput != nullptr || mNoteInput != nullptr) && shouldPerformInputRecording())
                startInputRecording(ctx, beat, time);
        } else {
            mAudioInput = nullptr;
            mNoteInput = nullptr;
        }
        // Without this the chunk loop would choose APPLY_INPUT on pass after pass and not reach
        // its end.
        mFlags &= uint8_t(~INPUT_CHANGE_PENDING_FLAG);
        break;
    case Action::SEQUENCER_EVENT:
        handleSequencerEvent(ctx, *event, beat, time);
        break;
    case Action::LOOP_EVENT:
        // The automation written so far ends where the clip loops. The next parameter change opens
        // a new stretch through processPendingAutomationEvents.
        if (event->type == engine::ClipEvent::CLIP_LOOPED && isWritingLauncherAutomation() && mPlayingClip != nullptr)
            stopLauncherClipAutomationWrite(mLauncherClipPosition);
        break;
    case Action::NONE:
        break;
    }
}

void TrackRecorderNode::handleSequencerEvent(engine::Context const* ctx, engine::ClipEvent const& event,
                                             engine::BeatTime beat, engine::time_fx1616 time) {
    switch (event.type) {
    case engine::ClipEvent::START_CLIP:
        mPlayingClip = static_cast<NoteClipEventNode*>(event.node);
        // The clip counts from the end of its fade and delay, and its place on the arrangement
        // below is shifted by the same amount. With a fade of 0.25 and position 0, the clip is at
        // 0.25 when it starts 0.25 after the beat.
        mLauncherClipPosition = event.position + event.fadeLength + event.fadeDelay;
        mLauncherClipRecordStart = beat - mLauncherClipPosition;
        // The input gives way to the launcher clip before that clip is put on the arrangement.
        if (isInputRecording())
            stopInputRecording(ctx, beat, time);
        if (isRecording() && mPlayingClip != nullptr)
            startRecordingLauncherClipOnArranger(ctx, beat + event.fadeLength + event.fadeDelay, event.fadeLength);
        break;
    case engine::ClipEvent::STOP_CLIP: {
        mLauncherClipRecordStart = beat;
        mClearedUpTo = beat;
        // Automation and overdub end first, at the clip position reached, because the reset at the
        // end of this case loses that position.
        if (isWritingLauncherAutomation() && mPlayingClip != nullptr)
            stopLauncherClipAutomationWrite(mLauncherClipPosition);
        if (mOverdubState != 0)
            stopLauncherClipOverdub(mLauncherClipPosition);
        if (isRecording() && mPlayingClip != nullptr)
            stopRecordingLauncherClipOnArranger(ctx, beat + event.fadeLength + event.fadeDelay, event.fadeLength);
        // Evaluated while the stopping clip still plays.
        if (shouldPerformInputRecording() && !isInputRecording())
            startInputRecording(ctx, beat, time);
        // Reset last: the steps above still need the clip's position and test whether a clip is
        // playing.
        mLauncherClipPosition = 0;
        mPlayingClip = nullptr;
        break;
    }
    case engine::ClipEvent::START_ARRANGEMENT:
        mFlags |= ARRANGEMENT_PLAYBACK_FLAG;
        if (shouldPerformInputRecording() && !isInputRecording())
            startInputRecording(ctx, beat, time);
        break;
    case engine::ClipEvent::STOP_ARRANGEMENT:
        // From here on periodicUpdate may clear the arrangement again, so the range it clears must
        // start at this beat and not before.
        mClearedUpTo = beat;
        mFlags &= uint8_t(~ARRANGEMENT_PLAYBACK_FLAG);
        break;
    case engine::ClipEvent::START_SLOT_RECORDING:
        startSlotRecording(ctx, beat, time, static_cast<MatrixSlotNode*>(event.node));
        break;
    case engine::ClipEvent::STOP_SLOT_RECORDING:
        if (isSlotRecording())
            stopSlotRecording(ctx);
        break;
    case engine::ClipEvent::CLIP_CONTENT_CHANGED:
        // Splits the recorded clip at this beat, so the part already recorded is closed before the
        // changed content is recorded as a new piece.
        if (isRecording() && mPlayingClip != nullptr) {
            stopRecordingLauncherClipOnArranger(ctx, beat, 0);
            startRecordingLauncherClipOnArranger(ctx, beat, 0);
        }
        break;
    default:
        break;
    }
}

// ---- inside a range ----

void TrackRecorderNode::processRange(engine::Context const* ctx, int from, int to, bool overdubWanted) {
    // The range's length in beats. The shifts by 8 turn frames into the engine's times, which
    // count 256 per frame.
    engine::BeatTime const c = ctx->getBeatTimeDurationForRange(from << 8, to << 8);
    // When none of these holds, the events stay in the ring, where ageNoteRing moves them back and
    // finally drops them.
    if (mInputKind == RECORDING_NOTES || mSlotKind == RECORDING_NOTES || overdubWanted ||
        (mNoteInput != nullptr && ctx->getWriteArrangerAutomation())) {
        int const latency = mNoteInput != nullptr
                                ? std::max(0, mNoteInput->getNoteRecordingLatency(ctx->getTotalProcessingDelay(), 0))
                                : 0;
        engine::TypedDelay<engine::BeatTime> const* history = ctx->getDelayedBeatTimesA();
        engine::TypedDelay<engine::BeatTime> const* steadyHistory = ctx->getDelayedBeatTimesB();
        while (engine::NoteEvent const* waiting = peekNoteEvent()) {
            int frame = int(waiting->time >> 8);
            if (frame >= to)
                break;
            // Copied before popping, because the slot is free for reuse afterwards and the time is
            // changed below.
            engine::NoteEvent event = *waiting;
            popNoteEvent();
            // An event left over from earlier frames, for example from just before the recording
            // began, is moved to the start of the range so that u does not become negative.
            if (frame < from) {
                frame = from;
                event.time = engine::time_fx1616(from) << 8;
            }
            engine::BeatTime const u = ctx->getBeatTimeDurationForRange(from << 8, frame << 8);
            // The latency as a beat offset, 0 or negative: if it spans 0.02 beats, k is -0.02. The
            // steady history is used here, unlike for the arrangement's beat below.
            engine::BeatTime const k =
                latency == 0 ? 0
                             : beatBefore(ctx, steadyHistory, frame, latency, true) - ctx->getBeatTimeSteadyAt(frame);
            if (mInputKind == RECORDING_NOTES) {
                // Arrangement notes are placed at the beat that was current when the note was
                // played. One played before the clip began is moved to the clip's start by the
                // lower limit of 0.
                engine::BeatTime const heard = beatBefore(ctx, history, frame, latency, false);
                processNoteEvent(RecordingMode::ARRANGEMENT, std::max<engine::BeatTime>(0, heard - mInputClipStart), u,
                                 event);
                processNoteEventForTrackAutomationWrite(heard, event);
            }
            if (mSlotKind == RECORDING_NOTES) {
                // Slot positions come from the elapsed count: 4 beats elapsed, u = 0.25 and k =
                // -0.02 give 4.23.
                processNoteEvent(RecordingMode::LAUNCHER, std::max<engine::BeatTime>(0, mSlotElapsed + u + k), u,
                                 event);
            } else if (overdubWanted) {
                engine::BeatTime const position = std::max<engine::BeatTime>(0, mLauncherClipPosition + u + k);
                // Overdubbing begins with the first event that arrives and not when it becomes
                // possible, so a clip nobody plays into gets no overdub messages.
                if (mOverdubState != OVERDUBBING)
                    startLauncherClipOverdub(position);
                processNoteEvent(RecordingMode::LAUNCHER, position, u, event);
            }
        }
        // Has to follow the event loop: notes started in this range hold a negative length that
        // this addition completes.
        extendPlayingNotes(c);
    }
    if (isWritingAudioFile()) {
        double const rate = ctx->getSampleRate();
        for (uint32_t i = 0; i < ctx->getBeatTimeTickCount(); ++i) {
            engine::BeatTimeTick const* tick = ctx->getBeatTimeTickAt(i);
            int const frame = int(tick->getTime() >> 8);
            // Ranges include their first frame and exclude their last, so a tick on a split
            // belongs to one range only.
            if (frame < from || frame >= to)
                continue;
            // Beat inside the file: the file's count at the start of the range, plus the beats
            // from there to the tick's frame, plus the tick's offset from that frame. With 2, 0.5
            // and 0.001 this is 2.501.
            engine::BeatTime const beat = tick->getBeatTime() - ctx->getBeatTimeAt(frame) +
                                          ctx->getBeatTimeDurationForRange(from << 8, frame << 8) + mAudioFileElapsed;
            // The beginning of the file needs no marker from here, since
            // TrackRecorderBuffer::startAudioFile places one at beat 0.
            if (beat <= 0)
                continue;
            double const position = double(tick->getSampleTime()) * BEAT_TIME_UNIT;
            // The queued length stands for the file's length at frame from, because this range's
            // audio is queued afterwards. With 48000 frames queued, from = 128, position 368 and a
            // rate of 48000, the result is 48240 / 48000 = 1.005 seconds.
            double const seconds =
                (double(getCurrentSampleWriter().getQueuedRecordedLength()) - from + position) / rate;
            getCurrentSampleWriter().queueAddWarpMarker(double(beat) * BEAT_TIME_UNIT, seconds);
            auto* arguments = new engine::Arguments();
            arguments->addBeatTime(beat)->addDouble(seconds);
            send(WARP_MARKER_MESSAGE, arguments);
        }
    }
    // The counts move on only now, since everything above needs their values at the start of the
    // range.
    if (mInputKind != NOT_RECORDING)
        mInputElapsed += c;
    if (mSlotKind != NOT_RECORDING)
        mSlotElapsed += c;
    if (mPlayingClip != nullptr)
        mLauncherClipPosition += c;
    if (isWritingAudioFile())
        mAudioFileElapsed += c;
}

void TrackRecorderNode::processNoteEventForTrackAutomationWrite(engine::BeatTime beat, engine::NoteEvent const& event) {
    if (event.type != engine::NoteEvent::WRAPPED_MIDI)
        return;
    // MIDI opens the window by itself if nothing else has. processAwake leaves it open as long as
    // notes are being recorded.
    if (!isWritingTrackAutomation())
        beginWritingTrackAutomation(beat);
    auto* arguments = new engine::Arguments();
    arguments->addBeatTime(beat)->addInt(event.midi);
    send(TRACK_AUTOMATION_MIDI_MESSAGE, arguments);
}

void TrackRecorderNode::stopWritingAutomationForParameter(engine::Context const* ctx, ValueAtom* atom,
                                                          engine::BeatTime beat) {
    auto* arguments = new engine::Arguments();
    arguments->addPointer(atom)->addBeatTime(beat);
    send(TRACK_PARAMETER_ENDS_MESSAGE, arguments);
    // The clip gets its own end at the clip's position, and only while a stretch of launcher
    // automation is open for it.
    if (ctx->getWriteClipLauncherAutomation() && isWritingLauncherAutomation() && mPlayingClip != nullptr) {
        auto* clip = new engine::Arguments();
        clip->addPointer(atom)->addBeatTime(mLauncherClipPosition);
        send(LAUNCHER_CLIP_PARAMETER_ENDS_MESSAGE, clip);
    }
}

void TrackRecorderNode::processPendingAutomationEvents(engine::Context const* ctx) {
    size_t const count = mPendingAutomation.size();
    size_t const first = mPendingAutomationDone;
    // Each change is handled once, by the first range of the chunk that sees it.
    mPendingAutomationDone = count;
    // While the transport stands still the changes count as handled, so they are dropped and not
    // written once it starts.
    if (!ctx->isPlaying())
        return;
    bool const writeClip = ctx->getWriteClipLauncherAutomation();
    bool const writeArranger = ctx->getWriteArrangerAutomation();
    engine::BeatTime const b0 = ctx->getBeatTimeAt(0);
    auto point = [this](unsigned int message, ValueAtom* atom, engine::BeatTime at, double value) {
        auto* arguments = new engine::Arguments();
        arguments->addPointer(atom)->addBeatTime(at)->addDouble(value);
        send(message, arguments);
    };
    auto begins = [this](unsigned int message, ValueAtom* atom, double previous) {
        auto* arguments = new engine::Arguments();
        arguments->addPointer(atom)->addDouble(previous);
        send(message, arguments);
    };
    for (size_t i = first; i < count; ++i) {
        PendingAutomationValueChange const change = mPendingAutomation[i];
        ValueAtom* atom = change.atom;
        if (atom == nullptr)
            continue;
        bool const writable = atom->canBeRecorded();
        switch (change.type) {
        case VALUE_CHANGE:
        case AUTOMATED_VALUE_CHANGE: {
            // Read once before either part writes, so a first change sends the begin message to
            // both the clip and the track; the mark is set after both.
            bool const started = isStarted(atom);
            double const delta = std::abs(change.newValue - change.previousValue);
            bool clipPart = false;
            bool trackPart = false;
            if (writeClip && writable && (isSlotRecording() || mPlayingClip != nullptr)) {
                clipPart = true;
                // A slot being recorded takes precedence over a playing clip, and the point is
                // then placed at the slot's elapsed beats.
                engine::BeatTime position = mSlotElapsed;
                if (!isSlotRecording()) {
                    position = mLauncherClipPosition;
                    if (!isWritingLauncherAutomation())
                        startLauncherClipAutomationWrite(position);
                }
                if (!started)
                    begins(LAUNCHER_PARAMETER_BEGINS_MESSAGE, atom, change.previousValue);
                // A large change is written as a step: from 0.1 to 0.8 the old value is put at the
                // same position first, so no ramp leads from the previous point. A change from 0.1
                // to 0.3 adds the new value alone.
                if (delta > 0.5)
                    point(LAUNCHER_CLIP_AUTOMATION_POINT_MESSAGE, atom, position, change.previousValue);
                point(LAUNCHER_CLIP_AUTOMATION_POINT_MESSAGE, atom, position, change.newValue);
            }
            // Without the transport's arranger automation, a session recording takes over
            // automated changes but not those made by hand.
            if (writable && (writeArranger || (isSessionRecording() && change.type == AUTOMATED_VALUE_CHANGE))) {
                trackPart = true;
                if (!started)
                    begins(TRACK_PARAMETER_BEGINS_MESSAGE, atom, change.previousValue);
                if (delta > 0.5)
                    point(TRACK_AUTOMATION_POINT_MESSAGE, atom, b0, change.previousValue);
                // Track points are placed at the beat of the chunk's start, whatever range of the
                // chunk handles them.
                point(TRACK_AUTOMATION_POINT_MESSAGE, atom, b0, change.newValue);
            }
            // A parameter counts as started only if something was written. An automated change to
            // a recordable parameter that is not being written sets the manual override instead.
            if (clipPart || trackPart)
                setStarted(atom, true);
            else if (writable && change.type == AUTOMATED_VALUE_CHANGE)
                setManualOverride(atom, true);
            break;
        }
        case MANUAL_OVERRIDE_ENDED:
            // Only a parameter being written ends (the touch end below reports one of its own).
            if (isStarted(atom) && ((writeClip && writable) || writeArranger || isSessionRecording())) {
                stopWritingAutomationForParameter(ctx, atom, b0);
                setStarted(atom, false);
            }
            break;
        case TOUCH_ENDED:
            if (((writeClip && writable) || writeArranger || isSessionRecording()) &&
                int32_t(ctx->getAutomationWriteMode()) == 1) {
                // Unlike the case above, this one does not require the parameter to be started,
                // and it also lifts the manual override.
                stopWritingAutomationForParameter(ctx, atom, b0);
                setManualOverride(atom, false);
                setStarted(atom, false);
            }
            break;
        default:
            break;
        }
    }
}

} // namespace mvr::core
