/*
 * Sends the warp markers of an offline render to the application and to the sub-tasks, records the
 * end of the job and reads the application's cancel flag. The closing marker takes the same path
 * as the others. The shared record is looked up on first use, so a task without one still runs and
 * counts as not cancelled.
 */
#include "stretch/RenderingTask.h"

#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "stretch/RenderingSubTask.h"

namespace mvr::core {

void RenderingTask::addOfflineWarpMarker(double beatsSinceStart, double timeSinceStart) {
    addWarpMarker(beatsSinceStart, timeSinceStart);
    for (uint64_t i = 0; i < getSubTaskCount(); ++i)
        if (RenderingSubTask* subTask = getSubTaskAt(i))
            subTask->addOfflineWarpMarker(beatsSinceStart, timeSinceStart);
}

void RenderingTask::addLastWarpMarker(double seconds) {
    if (mLastWarpMarkerAdded)
        return;
    // Set before the marker goes out, so a repeated call adds no second one. A range from beat 4
    // to beat 12 gets its last marker at beat 8.
    mLastWarpMarkerAdded = true;
    addOfflineWarpMarker(getEndBeatTime() - getStartBeatTime(), seconds);
}

void RenderingTask::finishedRendering(bool wasSuccessful, base::core::String const& reason) {
    RenderingTaskBase::finishedRendering(wasSuccessful, reason);
    mFinished = true;
}

unsigned char* RenderingTask::getProgressRecord() {
    if (mProgressRecord != nullptr)
        return mProgressRecord;
    EngineSharedMemoryHelperBase const* helper = getEngineSharedMemoryHelper();
    if (helper == nullptr || helper->getSharedMemoryId() == -1)
        return nullptr;
    // Asks for 12 bytes, the flag's offset 8 plus its 4. A null result leaves the member null, so
    // the next call tries again.
    mProgressRecord = static_cast<unsigned char*>(MavroDocument::resolveSharedMemory(helper->getSharedMemoryId(), CANCEL_FLAG_OFFSET + sizeof(int32_t)));
    return mProgressRecord;
}

bool RenderingTask::isCancelled() {
    unsigned char* record = getProgressRecord();
    if (record == nullptr)
        return false;
    // Written by the application's process at any time.
    return __atomic_load_n(reinterpret_cast<int32_t*>(record + CANCEL_FLAG_OFFSET), __ATOMIC_RELAXED) != 0;
}

} // namespace mvr::core
