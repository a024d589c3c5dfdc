/*
 * Follows a render block by block: it collects warp markers, publishes progress, and decides how
 * much of each block belongs to the output. Construction hooks the object into the task's audio
 * sub-tasks and destruction unhooks it. Around the blocks, three calls hand the document's
 * transport a beat time to prepare, begin and end the render. The per-block update returns the
 * whole block length to go on, a shorter count when the end beat falls inside the block, or -1 to
 * give up. Its frame counter carries over from block to block and places later markers in seconds.
 */
#include "stretch/BounceProgressCallback.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/transport/TransportNode.h"
#include "stretch/AudioRenderingSubTask.h"
#include "stretch/RealtimeBounceRenderTask.h"
#include "stretch/RenderingTask.h"

#include <cstring>

namespace mvr::core {

namespace {

constexpr double BEAT_TIME_UNITS = 4294967296.0; // 2^32 per quarter note, and per frame in a sample time

} // namespace

BounceProgressCallback::BounceProgressCallback(MavroDocument* document, MavroDocumentNode* documentNode,
                                               RenderingTask* task)
    : mTask(task), mSubTaskCount(int32_t(task->getSubTaskCount())), mDocumentNode(documentNode),
      mDocument(document), mProgressRecord(task->getProgressRecord()) {
    for (uint64_t i = 0; i < task->getSubTaskCount(); ++i)
        if (auto* subTask = dynamic_cast<AudioRenderingSubTask*>(task->getSubTaskAt(i)))
            subTask->setBounceProgressCallback(this);
}

// A sub-task that has been given another callback in the meantime keeps it.
BounceProgressCallback::~BounceProgressCallback() {
    // The sub-tasks outlive the render; they must not keep a pointer to this stack object.
    for (uint64_t i = 0; i < mTask->getSubTaskCount(); ++i)
        if (auto* subTask = dynamic_cast<AudioRenderingSubTask*>(mTask->getSubTaskAt(i)))
            if (subTask->getBounceProgressCallback() == this)
                subTask->setBounceProgressCallback(nullptr);
}

engine::Context const* BounceProgressCallback::getBlockContext() const {
    return &mDocumentNode->getDocumentContext();
}

TransportNode* BounceProgressCallback::getTransport() const {
    return mDocumentNode ? mDocumentNode->getTransport() : nullptr;
}

void BounceProgressCallback::prepareRendering() {
    if (TransportNode* transport = getTransport())
        transport->prepareRendering(beatsToBeatTime(mTask->getStartBeatTime()));
}

void BounceProgressCallback::beforeRendering() {
    if (TransportNode* transport = getTransport())
        transport->beginRendering(beatsToBeatTime(mTask->getStartBeatTime()));
}

void BounceProgressCallback::afterRendering() {
    TransportNode* transport = getTransport();
    if (transport == nullptr)
        return;
    // The transport is handed the document's playback start here, not the task's start beat, or 0
    // when there is no document.
    Transport const* model = mDocument ? mDocument->getTransport() : nullptr;
    transport->endRendering(beatsToBeatTime(model ? model->getPlaybackStartTime() : 0.0));
}

void BounceProgressCallback::addWarpMarkers(engine::Context const* context, engine::BeatTime start,
                                            engine::BeatTime end) {
    for (uint32_t i = 0; i < context->getBeatTimeTickCount(); ++i) {
        engine::BeatTimeTick const* tick = context->getBeatTimeTickAt(i);
        // Ticks outside the range would put markers past the file's end (and hide the final marker); the
        // end itself is the last marker, added once from the file's length when the output finishes.
        if (tick->getBeatTime() < start || tick->getBeatTime() >= end)
            continue;
        double const beats = double(tick->getBeatTime() - start) / BEAT_TIME_UNITS;
        // The frames of earlier blocks go into the upper 32 bits, to match the tick's offset
        // within this block. At 48 kHz, 48000 earlier frames and a tick at 2^31 (half a frame)
        // give 48000.5 / 48000 seconds. This needs the counter still without the current block, so
        // it is advanced only at the end of updateProgress.
        double const seconds = double(int64_t(uint64_t(mFramesRendered) << 32) + tick->getSampleTime()) /
                               BEAT_TIME_UNITS * context->getInvSampleRate();
        if (mRealtimeTask != nullptr)
            mRealtimeTask->addWarpMarker(beats, seconds); // on the device thread
        else
            mTask->addOfflineWarpMarker(beats, seconds);
    }
}

int BounceProgressCallback::updateProgress() {
    // Failures of some sub-tasks do not end the render; the error count must reach the number of
    // sub-tasks.
    if (getErrorCount() >= mSubTaskCount)
        return -1;
    engine::Context const* context = getBlockContext();
    int const len = int(context->getLen());
    engine::BeatTime const start = beatsToBeatTime(mTask->getStartBeatTime());
    engine::BeatTime const end = beatsToBeatTime(mTask->getEndBeatTime());
    engine::BeatTime const last = context->getBeatTimeAt(len - 1);
    // The render's mode, not the task's attribute: a queue renders every task in its first task's mode.
    bool const realTime = mRealtimeTask != nullptr;

    addWarpMarkers(context, start, end);

    bool cancelled = false;
    if (mProgressRecord != nullptr) {
        // Read on every block, unlike the progress write, but acted on only after the end check,
        // so a block that reaches the end still returns its frame count.
        cancelled = __atomic_load_n(reinterpret_cast<int32_t*>(mProgressRecord + RenderingTask::CANCEL_FLAG_OFFSET),
                                    __ATOMIC_RELAXED) != 0;
        if (mUpdateCount % PROGRESS_UPDATE_INTERVAL == 0) {
            double const progress = double(last - start) / double(end - start);
            // An empty range divides by zero; the resulting NaN or infinity fails this test and is
            // not written.
            if (progress >= 0.0 && progress <= 1.0)
                std::memcpy(mProgressRecord + RenderingTask::PROGRESS_OFFSET, &progress, sizeof progress);
        }
    }
    ++mUpdateCount;

    // No idle work of the object manager runs during an offline render: the nodes' messages go now.
    if (!realTime)
        if (NodeManager* manager = NodeManager::getInstance())
            manager->processNodeToComponentQueue();

    if (last >= end) {
        // The index of the first frame at or past the end is also the count of frames before it:
        // if frame 100 of 512 is the first, 100 is returned.
        for (int i = 0; i < len; ++i)
            if (context->getBeatTimeAt(i) >= end)
                return i;
        return 0;
    }

    // A beat time that stands still or jumps back counts as no progress, and one advancing block
    // clears the count. Counting frames rather than blocks keeps the limit independent of the
    // block size.
    if (mHasLastBeatTime && last <= mLastBeatTime)
        mFramesWithoutProgress += len;
    else
        mFramesWithoutProgress = 0;
    mHasLastBeatTime = true;
    mLastBeatTime = last;
    if (mFramesWithoutProgress >= STALLED_FRAMES_LIMIT) {
        mStalled = true;
        return -1;
    }

    if (cancelled)
        return -1;
    mFramesRendered += len;
    return len;
}

} // namespace mvr::core
