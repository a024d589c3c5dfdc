#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/io/TrackRecorderSampleBackgroundWriter.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <atomic>
#include <cstdint>

namespace engine {
class AudioBuffer;
} // namespace engine

namespace pindra::core {
class ObjectManager;
} // namespace pindra::core

namespace mvr::core {

class EngineRecordedFileNameProviderNode;
class TrackRecorder;

// The audio-thread half of a track's recorder: its two sample writers and the audio files they write.
// Successive files alternate between the writers, so that one can still write the latency tail of a
// file while the other already writes the next.
class TrackRecorderNode : public ComponentNode {
public:
    // Messages to the model object.
    static constexpr unsigned int AUDIO_FILE_STARTS_MESSAGE = 4;
    static constexpr unsigned int AUDIO_FILE_ENDS_MESSAGE = 5;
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

    bool isWritingAudioFile() const { return (mLauncherFlags & WRITING_AUDIO_FILE_FLAG) != 0; }
    engine::BeatTime getAudioFileElapsed() const { return mAudioFileElapsed; }
    void setAudioFileElapsed(engine::BeatTime elapsed) { mAudioFileElapsed = elapsed; }
    EngineRecordedFileNameProviderNode* getFileNameProviderNode() const { return mFileNameProvider; }

private:
    void sendAudioFileStarts(int fileId, int recordingNumber, unsigned int sampleRate, unsigned int channels);

    uint8_t mLauncherFlags = 0;
    engine::BeatTime mAudioFileElapsed = 0;
    Writer mWriters[2];
    int32_t mCurrentWriter = -1;
    EngineRecordedFileNameProviderNode* mFileNameProvider = nullptr;
};

} // namespace mvr::core
