#pragma once

#include "base/core/Exception.h"
#include "base/core/Object.h"
#include "base/core/String.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/SampleDescription.h"

#include <cstdint>
#include <string>

namespace engine {
class AudioBuffer;
class WaveSampleFile;
} // namespace engine

namespace mvr::core {

// One block of the process-wide pool that carries recorded samples to the writer thread.
struct AudioPoolBlock {
    static constexpr int FRAMES = 4096;
    float samples[FRAMES];
};

struct SampleWriterTask;

// Takes recorded audio off the audio thread: samples are staged in fixed arrays and handed over in pool
// blocks, and the process's "Sample writer" thread writes them into a WAVE file, one task at a time.
// The audio thread never touches the disk and never waits, except in ping(), which offline rendering uses.
class SampleBackgroundWriter : public base::core::NonCopyable, public base::core::NonMovable {
public:
    static constexpr int POOL_BLOCKS = 1024;
    static constexpr int STAGING_FRAMES = AudioPoolBlock::FRAMES;

    enum TaskType : int32_t {
        OPEN_BY_ID = 0,
        OPEN_BY_PATH = 1,
        WRITE = 2,
        WARP_MARKER = 3,
        CLOSE = 4,
        PING = 5,
        // The audio thread could not hand samples over (no free block, full queue): the file fails.
        FAIL = 6,
        // A file that cannot be opened for a reason the audio thread knows: reported, nothing written.
        OPEN_FAILED = 7,
    };

    SampleBackgroundWriter();
    // The owner lets the writer thread finish this writer's tasks first (ping()), before any subclass
    // part is gone.
    virtual ~SampleBackgroundWriter();

    // ---- audio thread (real time: no allocation, no lock, no wait) ----

    void queueOpen(int fileId, base::core::String const& baseName, int recordingNumber,
                   engine::SampleDescription const& description, unsigned int framesToSkip);
    void queueOpen(base::core::String const& path, engine::SampleDescription const& description,
                   unsigned int framesToSkip);
    // A file that fails at once with the reason (static text): the error and the close report follow.
    void queueFailedOpen(int fileId, engine::SampleDescription const& description, char const* reason);
    void queueWriteData(engine::AudioBuffer const& buffer, unsigned int firstFrame, unsigned int frameCount);
    // The same from interleaved stereo frames (a converted block on the caller's stack).
    void queueWriteInterleavedStereo(float const* frames, unsigned int firstFrame, unsigned int frameCount);
    // Silent frames, counted and skipped as queueWriteData's.
    void queueSilence(unsigned int frameCount);
    void queueBufferToWriterThread();
    void queueAddWarpMarker(double beat, double seconds);
    void queueClose();
    // Waits until the writer thread has run everything queued before; offline rendering only (and the
    // owner before it destroys the writer). Returns at once after quit().
    void ping();

    int64_t getQueuedRecordedLength() const { return mQueuedFrames; }
    double getQueuedLengthInSeconds() const;
    int getAudioFileId() const { return mAudioFileId; }
    int getStagedFrames() const { return mStagedFrames; }
    engine::SampleDescription const& getDescription() const { return mDescription; }

    static void quit();
    // The current document's project directory; the model layer installs its source.
    static void setProjectDirectorySource(base::core::String (*source)());
    // <project>/recordings/<base name>-<number>.wav; the base name made one safe file-name component.
    static base::core::String getFileNameForRecording(base::core::String const& baseName, int number);
    // The base name as one file-name component: no "/", NUL or control character, no leading dot,
    // at most 200 bytes; an empty name becomes "Recording".
    static std::string makeFileNameComponent(base::core::String const& baseName);

    static int getPoolBlocksInUse();

    // ---- writer thread ----

    void open(int fileId, base::core::String const& baseName, int recordingNumber,
              engine::SampleDescription const& description);
    void open(base::core::String const& path, engine::SampleDescription const& description);
    void writeData(AudioPoolBlock* block0, AudioPoolBlock* block1, int frames);
    void close();
    void runTask(SampleWriterTask& task);

    // Writer thread, for the subclasses and the tests.
    base::core::String const& getPath() const { return mPath; }
    bool hasError() const { return mError; }
    base::core::String const& getErrorMessage() const { return mErrorMessage; }

protected:
    virtual void handleWriteError(engine::Filename path, base::core::IOException const& exception);
    virtual void finishedWritingAudioFileInBackground(int fileId, unsigned long lengthInFrames,
                                                      base::core::String errorMessage);
    virtual void doOpen(engine::WaveSampleFile& file, engine::Filename& path);
    virtual void doWriteData(AudioPoolBlock* block0, AudioPoolBlock* block1, int frames);
    virtual void doClose(engine::WaveSampleFile& file);

    engine::WaveSampleFile* getFile() const { return mFile; }
    // Audio thread: queueClose with a beat that the close task carries to the writer thread.
    void queueCloseAt(double beat);
    // Writer thread: the beat carried by the close task being run (-1.0 when none was given).
    double getClosingBeat() const { return mClosingBeat; }

private:
    SampleWriterTask* makeTask(TaskType type);
    bool queueTask(SampleWriterTask* task, bool reserved);
    void handOver();
    void checkChannelCount() const;
    // Audio thread: stages frames of `stride` interleaved channels (a compressed source repeats frame 0).
    void stageFrames(float const* samples, uint32_t stride, bool compressed, unsigned int firstFrame,
                     unsigned int frameCount);
    // Audio thread: the state of a new file.
    void beginFile(int fileId, engine::SampleDescription const& description, unsigned int framesToSkip, bool failed);
    void failFromAudioThread(char const* reason);
    void onWriteError(base::core::IOException const& exception);
    void openFile(engine::SampleDescription const& description);

    // audio thread
    int32_t mAudioFileId = -1;
    int64_t mQueuedFrames = 0;
    float mStaging0[STAGING_FRAMES] = {};
    float mStaging1[STAGING_FRAMES] = {};
    int32_t mStagedFrames = 0;
    engine::SampleDescription mDescription;
    int32_t mFramesToSkip = 0;
    bool mAudioFailed = false;

    // writer thread
    engine::WaveSampleFile* mFile = nullptr;
    base::core::String mPath;
    int32_t mReportedFileId = 0;
    bool mError = false;
    base::core::String mErrorMessage;
    // Set for files named after a base name and number: created exclusively, taking the next number
    // when the name exists.
    bool mNamedRecording = false;
    std::string mBaseComponent;
    int32_t mRecordingNumber = 0;
    double mClosingBeat = -1.0;
};

} // namespace mvr::core
