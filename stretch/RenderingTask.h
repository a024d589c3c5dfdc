// A bounce job of the document's render queue ("rendering_task"): the beat range, the sample format,
// real time or offline, and one sub-task per output. The storage and the operations sent to the
// application are generated; this class adds the warp markers of an offline render, the end of the job,
// and the progress record that the application shares with the engine for it.
// Object-manager thread only (the progress record itself is shared with the application).
#pragma once

#include "model-gen/mavro_core/RenderingTaskBase.h"

namespace mvr::core {

class RenderingTask : public RenderingTaskBase {
public:
    // The record in the application's shared memory: progress float64 at byte 0 (the engine writes it),
    // cancel flag int32 at byte 8 (the application writes it).
    static constexpr size_t PROGRESS_OFFSET = 0;
    static constexpr size_t CANCEL_FLAG_OFFSET = 8;

    RenderingTask() = default;
    ~RenderingTask() override = default;

    // "add_warp_marker" to the application, then the marker into every sub-task's file.
    void addOfflineWarpMarker(double beatsSinceStart, double timeSinceStart);
    // Once per task: the marker at the end of the range (end beat - start beat) at `seconds`.
    void addLastWarpMarker(double seconds);
    bool hasAddedLastWarpMarker() const { return mLastWarpMarkerAdded; }

    // "finished_rendering" to the application; afterwards the task is no longer pending.
    void finishedRendering(bool wasSuccessful, base::core::String const& reason) override;
    bool isFinished() const { return mFinished; }

    // The task's progress record, resolved from its shared-memory helper's id through the document's
    // shared memory on first success and kept; null when there is none.
    unsigned char* getProgressRecord();
    // The application's cancel flag; false without a record.
    bool isCancelled();

private:
    bool mFinished = false;
    bool mLastWarpMarkerAdded = false;
    unsigned char* mProgressRecord = nullptr;
};

} // namespace mvr::core
