#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/io/TrackRecorderSampleBackgroundWriter.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/recording/ClipRecorderNode.h"

#include "src/main/include/engine/event/Events.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace engine {
class AudioBuffer;
class Context;
} // namespace engine

namespace pindra::core {
class ObjectManager;
} // namespace pindra::core

namespace mvr::core {

class AudioSourceNode;
class EngineRecordedFileNameProviderNode;
class MatrixSlotNode;
class MavroDocumentNode;
class NoteClipEventNode;
class NoteSourceNode;
class RecordingMode;
class SourceIoBusNode;
class TrackNode;
class TrackRecorder;
class ValueAtom;

// The audio-thread half of a track's recorder. Once per chunk (processf) it follows the transport, the
// clip-launcher commands and the track's inputs, records audio into files through its two sample writers
// and reports every step to its model object as a numbered message. Successive files alternate between
// the writers, so that one can still write the latency tail of a file while the other already writes
// the next.
class TrackRecorderNode : public ClipRecorderNode {
public:
    // Messages to the model object.
    static constexpr unsigned int RECORDING_STARTS_MESSAGE = 0;
    static constexpr unsigned int RECORDING_ENDS_MESSAGE = 1;
    static constexpr unsigned int NOTE_CLIP_STARTS_MESSAGE = 2;
    static constexpr unsigned int NOTE_CLIP_ENDS_MESSAGE = 3;
    static constexpr unsigned int AUDIO_FILE_STARTS_MESSAGE = 4;
    static constexpr unsigned int AUDIO_FILE_ENDS_MESSAGE = 5;
    static constexpr unsigned int AUDIO_CLIP_STARTS_MESSAGE = 6;
    static constexpr unsigned int WARP_MARKER_MESSAGE = 7;
    static constexpr unsigned int AUDIO_CLIP_ENDS_MESSAGE = 8;
    static constexpr unsigned int RECORDING_CLIP_EXTENDED_MESSAGE = 9;
    static constexpr unsigned int NOTE_SLOT_STARTS_MESSAGE = 10;
    static constexpr unsigned int NOTE_SLOT_ENDS_MESSAGE = 11;
    static constexpr unsigned int AUDIO_SLOT_STARTS_MESSAGE = 12;
    static constexpr unsigned int AUDIO_SLOT_ENDS_MESSAGE = 13;
    static constexpr unsigned int SLOT_LENGTH_MESSAGE = 14;
    static constexpr unsigned int NOTE_STARTS_MESSAGE = 15;
    static constexpr unsigned int NOTE_ENDS_MESSAGE = 16;
    static constexpr unsigned int NOTE_LENGTH_MESSAGE = 17;
    // 18 + the event type: 20 transpose, 21 gain, 22 pan, 23 timbre, 24 pressure.
    static constexpr unsigned int NOTE_EXPRESSION_MESSAGE_BASE = 18;
    static constexpr unsigned int LAUNCHER_CLIP_AUTOMATION_POINT_MESSAGE = 25;
    static constexpr unsigned int LAUNCHER_CLIP_MIDI_MESSAGE = 26;
    static constexpr unsigned int LAUNCHER_CLIP_PARAMETER_ENDS_MESSAGE = 27;
    static constexpr unsigned int LAUNCHER_CLIP_ON_ARRANGEMENT_STARTS_MESSAGE = 28;
    static constexpr unsigned int LAUNCHER_CLIP_ON_ARRANGEMENT_ENDS_MESSAGE = 29;
    static constexpr unsigned int OVERDUB_STARTS_MESSAGE = 30;
    static constexpr unsigned int OVERDUB_ENDS_MESSAGE = 31;
    static constexpr unsigned int LAUNCHER_AUTOMATION_STARTS_MESSAGE = 32;
    static constexpr unsigned int LAUNCHER_AUTOMATION_ENDS_MESSAGE = 33;
    static constexpr unsigned int LAUNCHER_AUTOMATION_EXTENDED_MESSAGE = 34;
    static constexpr unsigned int LAUNCHER_CLIP_ON_ARRANGEMENT_END_MESSAGE = 35;
    static constexpr unsigned int CLEAR_ARRANGEMENT_RANGE_MESSAGE = 36;
    static constexpr unsigned int TRACK_AUTOMATION_BEGINS_MESSAGE = 38;
    static constexpr unsigned int TRACK_PARAMETER_BEGINS_MESSAGE = 39;
    static constexpr unsigned int LAUNCHER_PARAMETER_BEGINS_MESSAGE = 40;
    static constexpr unsigned int TRACK_AUTOMATION_ENDS_MESSAGE = 41;
    static constexpr unsigned int TRACK_AUTOMATION_TICK_MESSAGE = 42;
    static constexpr unsigned int TRACK_AUTOMATION_POINT_MESSAGE = 43;
    static constexpr unsigned int TRACK_AUTOMATION_MIDI_MESSAGE = 44;
    static constexpr unsigned int TRACK_PARAMETER_ENDS_MESSAGE = 45;
    static constexpr int NOTE_RING_SIZE = 1024;
    static constexpr float HELD_NOTE_RELEASE_VELOCITY = 0.5f;
    static constexpr int PLAYING_NOTES_RESERVE = 256;
    static constexpr int PENDING_AUTOMATION_RESERVE = 4096;
    static constexpr unsigned int RECORDING_ACTIVE_CAPACITY = 32;
    // State flags.
    static constexpr uint8_t RECORDING_FLAG = 0x01;
    static constexpr uint8_t ARRANGEMENT_PLAYBACK_FLAG = 0x02;
    static constexpr uint8_t LAUNCHER_CLIP_ON_ARRANGEMENT_FLAG = 0x04;
    static constexpr uint8_t ARMED_FLAG = 0x08;
    static constexpr uint8_t ARM_REQUESTED_FLAG = 0x10;
    static constexpr uint8_t ARM_CHANGE_PENDING_FLAG = 0x20;
    static constexpr uint8_t INPUT_CHANGE_PENDING_FLAG = 0x40;
    static constexpr uint8_t WRITING_TRACK_AUTOMATION_FLAG = 0x80;
    // Launcher flags: launcher clip automation being written; an audio file is being written.
    static constexpr uint8_t WRITING_LAUNCHER_AUTOMATION_FLAG = 0x01;
    static constexpr uint8_t WRITING_AUDIO_FILE_FLAG = 0x02;
    // Input and slot recording kinds; the overdub state.
    enum RecordingKind : int32_t { NOT_RECORDING = 0, RECORDING_AUDIO = 1, RECORDING_NOTES = 2 };
    static constexpr int32_t OVERDUBBING = 2;

    // A value change of one of the track's parameters, reported by its value-atom node before the
    // recorder runs in the chunk.
    enum PendingAutomationValueChangeType : uint8_t {
        VALUE_CHANGE = 0,
        AUTOMATED_VALUE_CHANGE = 1, // the parameter's automation is in control
        TOUCH_ENDED = 3,
        MANUAL_OVERRIDE_ENDED = 4,
    };
    struct PendingAutomationValueChange {
        PendingAutomationValueChange(ValueAtom* changed, engine::time_fx1616 at, double value, double previous,
                                     PendingAutomationValueChangeType kind)
            : newValue(value), previousValue(previous), atom(changed), time(at), type(kind) {}
        double newValue;      // normalised 0..1
        double previousValue; // normalised 0..1
        ValueAtom* atom;
        engine::time_fx1616 time;
        PendingAutomationValueChangeType type;
    };

    // A writer that hands its reports to the model thread. The recorder outlives its node (the node
    // manager keeps it until the node came back, and the node's destructor waits for the writer thread),
    // so a report may take its reference from the writer thread.
    class Writer : public TrackRecorderSampleBackgroundWriter {
    public:
        void setReportTarget(TrackRecorder* recorder, pindra::core::ObjectManager* manager);

    protected:
        void handleWriteError(engine::Filename path, base::core::IOException const& exception) override;
        void finishedWritingAudioFileInBackground(int fileId, unsigned long lengthInFrames,
                                                  base::core::String errorMessage) override;

    private:
        TrackRecorder* mRecorder = nullptr;
        pindra::core::ObjectManager* mObjectManager = nullptr;
    };

    // A note held while it is recorded.
    struct PlayingNote {
        PlayingNote(engine::BeatTime startPosition, int32_t id, engine::BeatTime initialLength)
            : length(initialLength), start(startPosition), noteId(id) {}
        engine::BeatTime length; // so far; holds the note's length at the end of every range
        engine::BeatTime start;  // where the note lies in the recording
        int32_t noteId;
    };

    TrackRecorderNode(TrackRecorder const* recorder, pindra::core::ObjectManager* manager);
    ~TrackRecorderNode() override;

    void init() override;
    // 46: the file-name provider node (argument 0); 47: the simulated-error code of both writers.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // Outport 0: whether input or slot recording runs (bool events); none for any other index.
    engine::Outport* getOutport(unsigned int index) override;

    // ---- set by the track node between chunks ----

    // Takes effect at frame 0 of the next chunk.
    void setArmed(bool armed);
    // The track's selected source, applied at frame 0 of the next chunk.
    void setInputSource(SourceIoBusNode* source);
    void setTrackNode(TrackNode* track) { mTrackNode = track; }
    void setDocumentNode(MavroDocumentNode* document) { mDocumentNode = document; }
    MavroDocumentNode* getDocumentNode() const { return mDocumentNode; }
    // Where the track's recorded notes come from (the source selector's note outport when not set).
    void setNoteInputPortToRecord(engine::EventOutport const* port) { mNoteInputPort = port; }

    // ---- queries ----

    bool isRecordingAudio() const { return mInputKind == RECORDING_AUDIO || mSlotKind == RECORDING_AUDIO; }
    bool isRecordingNotes() const { return mInputKind == RECORDING_NOTES || mSlotKind == RECORDING_NOTES; }
    bool isInputRecording() const { return mInputKind != NOT_RECORDING; }
    bool isSlotRecording() const { return mSlotKind != NOT_RECORDING; }
    bool isSessionRecording() const { return (mFlags & LAUNCHER_CLIP_ON_ARRANGEMENT_FLAG) != 0; }
    bool isRecording() const { return (mFlags & RECORDING_FLAG) != 0; }
    bool isArmed() const { return (mFlags & ARMED_FLAG) != 0; }
    bool isOverdubbing() const { return mOverdubState == OVERDUBBING; }
    bool isWritingTrackAutomation() const { return (mFlags & WRITING_TRACK_AUTOMATION_FLAG) != 0; }
    bool isWritingLauncherAutomation() const { return (mLauncherFlags & WRITING_LAUNCHER_AUTOMATION_FLAG) != 0; }
    uint8_t getStateFlags() const { return mFlags; }
    unsigned int numInputChannels() const;
    bool shouldPerformInputRecording() const;
    AudioSourceNode* getAudioInput() const { return mAudioInput; }
    NoteSourceNode* getNoteInput() const { return mNoteInput; }
    SourceIoBusNode* getPendingInput() const { return mPendingInput; }
    // The current input: the audio input, else the note input.
    SourceIoBusNode* getInputSource() const;
    bool isInputChangePending() const { return (mFlags & INPUT_CHANGE_PENDING_FLAG) != 0; }
    NoteClipEventNode* getPlayingLauncherClip() const { return mPlayingClip; }
    engine::BeatTime getInputElapsed() const { return mInputElapsed; }
    engine::BeatTime getSlotElapsed() const { return mSlotElapsed; }
    engine::BeatTime getLauncherClipPosition() const { return mLauncherClipPosition; }
    engine::BeatTime getInputClipStart() const { return mInputClipStart; }
    engine::BeatTime getInputClipEnd() const { return mInputClipEnd; }
    size_t getPendingAutomationChangeCount() const { return mPendingAutomation.size(); }
    PendingAutomationValueChange const& getPendingAutomationChange(size_t index) const {
        return mPendingAutomation[index];
    }

    // ---- audio thread ----

    // Once per chunk. A recorder with nothing to follow sleeps through a quiet chunk (see isAsleep).
    void processf(engine::Context const* context);
    // Whether the last chunk was slept through. A recorder whose last awake chunk left nothing to follow
    // (no recording of any kind, no file or latency tail, no track or launcher automation being written,
    // no overdub, no waiting note, nothing on the recording-active outport) sleeps through every chunk
    // that brings nothing new: no arming or input change, no pending automation, no note input, no clip
    // command or loop retrigger, no start, stop or jump of the transport, no arranger automation write,
    // no periodic report due while the transport records, no overdub wanted. Such a chunk would change
    // nothing there but a playing launcher clip's position.
    bool isAsleep() const { return mSlept; }
    // From the track's value-atom nodes before the recorder runs; a change beyond the reserved room is
    // dropped and counted.
    void recordAutomationFromValueAtom(ValueAtom* atom, engine::time_fx1616 time, double newValue, double previousValue,
                                       PendingAutomationValueChangeType type);
    long getDroppedAutomationChangeCount() const { return mDroppedAutomationChanges; }

    // ---- audio thread ----

    Writer& getCurrentSampleWriter() { return mWriters[mCurrentWriter < 0 ? 0 : mCurrentWriter]; }
    // 0, 1, 0, 1 ...: a writer that still owes the latency tail of an earlier file finishes and closes it
    // (the rest of the tail silent) before it takes the next one.
    Writer& getNewSampleWriter();
    Writer& getSampleWriter(int index) { return mWriters[index]; }
    int getCurrentWriterIndex() const { return mCurrentWriter; }
    // Process-wide; the first id is 1.
    static int getNextAudioFileId();

    // Starts a file on a new writer; without a file-name provider node the file fails with an error
    // report instead. Sends 4 and marks the file as being written.
    void startRecordingAudioFile(int fileId, unsigned int sampleRate, unsigned int channels,
                                 unsigned int latencyFrames);
    // The close beat is the file's length in beats; the close waits for the latency tail. Sends 5.
    void stopRecordingAudioFile();
    // Frames from to to of the input (null: the silent stereo port) go to the current file; writers that
    // owe a latency tail take theirs. Offline (not real time) the node waits for the writer thread.
    void processAudioWriter(engine::AudioBuffer const* input, unsigned int from, unsigned int to, bool realTime);
    // Offline rendering (or a device that is not real time) is the only case where the recorder waits
    // for the writer thread; processf takes it from the engine when there is one.
    void setRealTime(bool realTime) { mRealTime = realTime; }

    // ---- notes (audio thread) ----

    static int32_t computeNoteId(engine::NoteEvent const& event) { return ((event.channel << 8) & 0xF00) | event.key; }
    // Queues a note event for recording; with 1023 events waiting the new one is dropped and counted.
    bool addNoteEventToRing(engine::NoteEvent const& event);
    int getNoteEventsWaiting() const { return (mRingWrite - mRingRead) & (NOTE_RING_SIZE - 1); }
    // The oldest waiting event, or null.
    engine::NoteEvent const* peekNoteEvent() const;
    void popNoteEvent();
    long getDroppedNoteEventCount() const { return mDroppedNoteEvents; }
    // Note ons not recorded because PLAYING_NOTES_RESERVE notes of their mode were held.
    long getDroppedNoteCount() const { return mDroppedNotes; }
    // After a chunk: waiting events move back by the chunk; those older than a tenth of a second (less
    // the chunk) leave unrecorded.
    void ageNoteRing(int chunkLength, double sampleRate);

    std::vector<PlayingNote>& getPlayingNotesList(RecordingMode const* mode);
    int findPlayingNoteIndex(RecordingMode const* mode, engine::NoteEvent const& event);
    // One event at position in the recording, u after the range start: 15, 16, 20-24 or 26.
    void processNoteEvent(RecordingMode* mode, engine::BeatTime position, engine::BeatTime u,
                          engine::NoteEvent const& event);
    // Every range: the held notes of both modes grow by the range's length, each with a 17.
    void extendPlayingNotes(engine::BeatTime rangeLength);
    void updateRecordingNoteLength(RecordingMode* mode, int32_t noteId, engine::BeatTime length);
    // Held notes end with their length so far and release velocity 0.5.
    void stopRecordingAllNotes(RecordingMode* mode);

    bool isWritingAudioFile() const { return (mLauncherFlags & WRITING_AUDIO_FILE_FLAG) != 0; }
    engine::BeatTime getAudioFileElapsed() const { return mAudioFileElapsed; }
    void setAudioFileElapsed(engine::BeatTime elapsed) { mAudioFileElapsed = elapsed; }
    EngineRecordedFileNameProviderNode* getFileNameProviderNode() const { return mFileNameProvider; }

protected:
    // Every message to the model object leaves here.
    virtual void postMessage(unsigned int message, engine::Arguments* arguments) { sendMessage(message, arguments); }

private:
    enum class Action { NONE, START, STOP, JUMP, RELOCATE, APPLY_ARMING, APPLY_INPUT, SEQUENCER_EVENT, LOOP_EVENT };

    void sendAudioFileStarts(int fileId, int recordingNumber, unsigned int sampleRate, unsigned int channels);
    void send(unsigned int message, engine::Arguments* arguments = nullptr) { postMessage(message, arguments); }
    void sendBeat(unsigned int message, engine::BeatTime beat);
    // The beat and the playing launcher clip.
    void sendBeatAndPlayingClip(unsigned int message, engine::BeatTime beat);
    void emitRecordingActive(bool active);
    // The port the track's recorded notes come from this chunk (null: none).
    engine::EventOutport const* noteInputPort(engine::Context const* ctx);
    void captureNoteInput(engine::EventOutport const* port);
    bool canSleepThrough(engine::Context const* ctx, engine::EventOutport const* notes) const;
    bool hasNothingToFollow() const;
    void processAwake(engine::Context const* ctx, engine::EventOutport const* notes);
    void performAction(engine::Context const* ctx, Action action, engine::ClipEvent const* event, int frame);
    void handleSequencerEvent(engine::Context const* ctx, engine::ClipEvent const& event, engine::BeatTime beat,
                              engine::time_fx1616 time);
    void processRange(engine::Context const* ctx, int from, int to, bool overdubWanted);
    void processPendingAutomationEvents(engine::Context const* ctx);
    void processNoteEventForTrackAutomationWrite(engine::BeatTime beat, engine::NoteEvent const& event);
    void stopWritingAutomationForParameter(engine::Context const* ctx, ValueAtom* atom, engine::BeatTime beat);
    void periodicUpdate(engine::Context const* ctx);
    bool isOverdubWanted(engine::Context const* ctx) const;
    engine::AudioBuffer const* audioInputBuffer() const;
    double queuedSeconds();

    void beginWritingTrackAutomation(engine::BeatTime beat);
    void endWritingTrackAutomation(engine::BeatTime beat);
    void extendRecordingClip(engine::BeatTime beat) { sendBeat(RECORDING_CLIP_EXTENDED_MESSAGE, beat); }
    void startLauncherClipAutomationWrite(engine::BeatTime position);
    void stopLauncherClipAutomationWrite(engine::BeatTime position);
    void startLauncherClipOverdub(engine::BeatTime position);
    void stopLauncherClipOverdub(engine::BeatTime position);
    void startRecording(engine::Context const* ctx, engine::BeatTime beat, engine::time_fx1616 time);
    void stopRecording(engine::Context const* ctx, engine::BeatTime beat, engine::time_fx1616 time);
    void startRecordingLauncherClipOnArranger(engine::Context const* ctx, engine::BeatTime start,
                                              engine::BeatTime fadeIn);
    void stopRecordingLauncherClipOnArranger(engine::Context const* ctx, engine::BeatTime stop,
                                             engine::BeatTime fadeOut);
    void startInputRecording(engine::Context const* ctx, engine::BeatTime beat, engine::time_fx1616 time);
    void stopInputRecording(engine::Context const* ctx, engine::BeatTime beat, engine::time_fx1616 time);
    void startSlotRecording(engine::Context const* ctx, engine::BeatTime beat, engine::time_fx1616 time,
                            MatrixSlotNode* slot);
    void stopSlotRecording(engine::Context const* ctx);
    // Opens a file unless one is open; returns its id and the clip's position in it.
    int prepareAudioFileForClip(engine::Context const* ctx, engine::BeatTime& beatInFile, double& secondsInFile);
    void startRecordingAudioClip(engine::Context const* ctx, engine::BeatTime beat);
    void startRecordingAudioSlot(engine::Context const* ctx, engine::BeatTime beat, MatrixSlotNode* slot);
    void stopRecordingAudioClip(engine::Context const* ctx, engine::BeatTime end, engine::time_fx1616 time,
                                bool keepFile);
    void stopRecordingAudioSlot();

    std::vector<PendingAutomationValueChange> mPendingAutomation;
    std::vector<PlayingNote> mArrangementPlayingNotes;
    std::vector<PlayingNote> mLauncherPlayingNotes;
    uint8_t mFlags = 0;
    uint8_t mLauncherFlags = 0;
    int32_t mInputKind = NOT_RECORDING;
    int32_t mSlotKind = NOT_RECORDING;
    int32_t mOverdubState = 0;
    engine::DiscreteParameterOutport mRecordingActive;
    engine::BeatTime mInputElapsed = 0;
    engine::BeatTime mSlotElapsed = 0;
    engine::BeatTime mLauncherClipPosition = 0;
    engine::BeatTime mAudioFileElapsed = 0;
    engine::BeatTime mClearedUpTo = 0;
    NoteClipEventNode* mPlayingClip = nullptr;
    engine::BeatTime mLauncherClipRecordStart = 0;
    AudioSourceNode* mAudioInput = nullptr;
    NoteSourceNode* mNoteInput = nullptr;
    SourceIoBusNode* mPendingInput = nullptr;
    engine::BeatTime mInputClipStart = 0;
    engine::BeatTime mInputClipEnd = 0;
    int32_t mAudioClipCounter = 0;
    Writer mWriters[2];
    int32_t mCurrentWriter = -1;
    int32_t mSlotAudioClipId = -1;
    int32_t mInputAudioClipId = -1;
    MavroDocumentNode* mDocumentNode = nullptr;
    TrackNode* mTrackNode = nullptr;
    EngineRecordedFileNameProviderNode* mFileNameProvider = nullptr;
    engine::EventOutport const* mNoteInputPort = nullptr;
    // Pending automation changes already handled by an earlier range of this chunk.
    size_t mPendingAutomationDone = 0;
    long mDroppedAutomationChanges = 0;
    long mDroppedNotes = 0;
    bool mRealTime = true;
    bool mNothingToFollow = false;
    bool mSlept = false;
    engine::NoteEvent mRing[NOTE_RING_SIZE];
    int32_t mRingRead = 0;
    int32_t mRingWrite = 0;
    long mDroppedNoteEvents = 0;
};

} // namespace mvr::core
