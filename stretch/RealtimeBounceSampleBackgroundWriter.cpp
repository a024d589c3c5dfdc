/*
 * Writes one output of a real-time bounce to its file and passes the outcome on: a failure goes to
 * the sub-task as a message, completion to a semaphore shared by the render task's writers. The
 * open, write and close steps first check a simulation mode and throw an IOException when it
 * selects that step; otherwise the real file work runs.
 */
#include "stretch/RealtimeBounceSampleBackgroundWriter.h"

#include "src/main/cpp/io/WaveSampleFile.h"
#include "stretch/AudioRenderingSubTask.h"

namespace mvr::core {

char const* const RealtimeBounceSampleBackgroundWriter::SIMULATED_OPEN_ERROR =
    "Simulated error opening file for bouncing";
char const* const RealtimeBounceSampleBackgroundWriter::SIMULATED_WRITE_ERROR =
    "Simulated error writing bounced audio data";
char const* const RealtimeBounceSampleBackgroundWriter::SIMULATED_CLOSE_ERROR =
    "Simulated error closing bounced audio file";

// The simulation mode is read once, here; without a sub-task it is 0, which matches none of the
// simulated errors.
RealtimeBounceSampleBackgroundWriter::RealtimeBounceSampleBackgroundWriter(base::core::Semaphore* filesDone,
                                                                           BounceProgressCallback* callback,
                                                                           AudioRenderingSubTask* subTask)
    : mFilesDone(filesDone), mCallback(callback), mSubTask(subTask),
      mErrorSimulationMode(subTask != nullptr ? subTask->getErrorSimulationMode() : 0) {}

RealtimeBounceSampleBackgroundWriter::~RealtimeBounceSampleBackgroundWriter() = default;

void RealtimeBounceSampleBackgroundWriter::handleWriteError(engine::Filename,
                                                            base::core::IOException const& exception) {
    // The sub-task counts the failure on the callback itself, and posts its report.
    if (mSubTask != nullptr)
        mSubTask->errorBouncingRealtime(exception.getMessage());
}

void RealtimeBounceSampleBackgroundWriter::finishedWritingAudioFileInBackground(int, unsigned long,
                                                                                base::core::String) {
    // RealtimeBounceRenderTask::shutdown waits once per writer on this semaphore, so a missing
    // release would leave it blocked.
    mFilesDone->release(1);
}

void RealtimeBounceSampleBackgroundWriter::doOpen(engine::WaveSampleFile& file, engine::Filename& path) {
    // Thrown ahead of the base call, so a simulated failure opens nothing.
    if (mErrorSimulationMode == 1)
        throw base::core::IOException(base::core::String(SIMULATED_OPEN_ERROR));
    SampleBackgroundWriter::doOpen(file, path);
}

void RealtimeBounceSampleBackgroundWriter::doWriteData(AudioPoolBlock* block0, AudioPoolBlock* block1, int frames) {
    if (mErrorSimulationMode == 2)
        throw base::core::IOException(base::core::String(SIMULATED_WRITE_ERROR));
    SampleBackgroundWriter::doWriteData(block0, block1, frames);
}

void RealtimeBounceSampleBackgroundWriter::doClose(engine::WaveSampleFile& file) {
    if (mErrorSimulationMode == 3)
        throw base::core::IOException(base::core::String(SIMULATED_CLOSE_ERROR));
    // Closes the file directly, where the other two steps hand over to the base class.
    file.close();
}

} // namespace mvr::core
