#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/io/TrackRecorderSampleBackgroundWriter.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include "src/main/include/engine/event/Events.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace engine {
class AudioBuffer;
} // namespace engine

namespace pindra::core {
class ObjectManager;
} // namespace pindra::core

namespace mvr::core {

class EngineRecordedFileNameProviderNode;
class RecordingMode;
class TrackRecorder;

// The audio-thread half of a track's recorder: its two sample writers and the audio files they write.
// Successive files alternate between the writers, so that one can still write the latency tail of a
// file while the other already writes the next.
class TrackRecorderNode : public ComponentNode {
public:
    // Messages to the model object.
    static constexpr unsigned int AUDIO_FILE_STARTS_MESSAGE = 4;
    static constexpr unsigned int AUDIO_FILE_ENDS_MESSAGE = 5;
    static constexpr unsigned int NOTE_STARTS_MESSAGE = 15;
    static constexpr unsigned int NOTE_ENDS_MESSAGE = 16;
    static constexpr unsigned int NOTE_LENGTH_MESSAGE = 17;
    // 18 + the event type: 20 transpose, 21 gain, 22 pan, 23 timbre, 24 pressure.
    static constexpr unsigned int NOTE_EXPRESSION_MESSAGE_BASE = 18;
    static constexpr unsigned int LAUNCHER_CLIP_MIDI_MESSAGE = 26;
    static constexpr int NOTE_RING_SIZE = 1024;
    static constexpr float HELD_NOTE_RELEASE_VELOCITY = 0.5f;
    // Launcher flag: an audio file is being written.
    static constexpr uint8_t WRITING_AUDIO_FILE_FLAG = 0x02;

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

    // ---- notes (audio thread) ----

    static int32_t computeNoteId(engine::NoteEvent const& event) { return ((event.channel << 8) & 0xF00) | event.key; }
    // Queues a note event for recording; with 1023 events waiting the new one is dropped and counted.
    bool addNoteEventToRing(engine::NoteEvent const& event);
    int getNoteEventsWaiting() const { return (mRingWrite - mRingRead) & (NOTE_RING_SIZE - 1); }
    // The oldest waiting event, or null.
    engine::NoteEvent const* peekNoteEvent() const;
    void popNoteEvent();
    long getDroppedNoteEventCount() const { return mDroppedNoteEvents; }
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
    void sendAudioFileStarts(int fileId, int recordingNumber, unsigned int sampleRate, unsigned int channels);

    std::vector<PlayingNote> mArrangementPlayingNotes;
    std::vector<PlayingNote> mLauncherPlayingNotes;
    uint8_t mLauncherFlags = 0;
    engine::BeatTime mAudioFileElapsed = 0;
    Writer mWriters[2];
    int32_t mCurrentWriter = -1;
    EngineRecordedFileNameProviderNode* mFileNameProvider = nullptr;
    engine::NoteEvent mRing[NOTE_RING_SIZE];
    int32_t mRingRead = 0;
    int32_t mRingWrite = 0;
    long mDroppedNoteEvents = 0;
};

} // namespace mvr::core
