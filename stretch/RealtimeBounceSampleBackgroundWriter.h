// The background writer of one output of a real-time bounce: a stereo WAVE file written on the "Sample
// writer" thread. A failure (real, or simulated by the sub-task's "error_simulation_mode": 1 the open, 2
// writing, 3 the close) fails the sub-task and travels to the object-manager thread as its report; every
// close, also of a failed file, posts the bounce's files-done semaphore, on which the document waits.
#pragma once

#include "base/core/Semaphore.h"
#include "src/main/cpp/io/SampleBackgroundWriter.h"

#include <cstdint>

namespace mvr::core {

class AudioRenderingSubTask;
class BounceProgressCallback;

class RealtimeBounceSampleBackgroundWriter : public SampleBackgroundWriter {
public:
    static char const* const SIMULATED_OPEN_ERROR;
    static char const* const SIMULATED_WRITE_ERROR;
    static char const* const SIMULATED_CLOSE_ERROR;

    RealtimeBounceSampleBackgroundWriter(base::core::Semaphore* filesDone, BounceProgressCallback* callback,
                                         AudioRenderingSubTask* subTask);
    ~RealtimeBounceSampleBackgroundWriter() override;

    AudioRenderingSubTask* getSubTask() const { return mSubTask; }
    BounceProgressCallback* getCallback() const { return mCallback; }

protected:
    void handleWriteError(engine::Filename path, base::core::IOException const& exception) override;
    void finishedWritingAudioFileInBackground(int fileId, unsigned long lengthInFrames,
                                              base::core::String errorMessage) override;
    void doOpen(engine::WaveSampleFile& file, engine::Filename& path) override;
    void doWriteData(AudioPoolBlock* block0, AudioPoolBlock* block1, int frames) override;
    void doClose(engine::WaveSampleFile& file) override;

private:
    base::core::Semaphore* mFilesDone;
    BounceProgressCallback* mCallback;
    AudioRenderingSubTask* mSubTask;
    int32_t mErrorSimulationMode;
};

} // namespace mvr::core
