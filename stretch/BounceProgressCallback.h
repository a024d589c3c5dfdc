// The progress of one bounce, as the engine asks for it around and during a render (real time and
// offline alike): moves the document's transport to the start beat, starts it, and afterwards returns it
// to the playback start; after every block tells the engine how many of the block's frames belong to the
// bounce (-1 to stop); reports the warp markers (beats since start against seconds since start) of the
// block's beat ticks; publishes the progress and reads the application's cancel flag in the task's
// shared-memory record; stops the render when every output has failed.
//
// A transport whose beat time does not move (the document has none, or it never starts) would make the
// range endless: after STALLED_FRAMES_LIMIT frames without progress the render stops and the callback
// reports that it stalled.
//
// Made by the document on its stack for one render; called on the thread that renders (the object-manager
// thread offline). The application reads the progress and writes the cancel flag concurrently.
#pragma once

#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/TimeTypes.h"

#include <atomic>
#include <cstdint>

namespace engine {
class Context;
}

namespace mvr::core {

class MavroDocument;
class MavroDocumentNode;
class RealtimeBounceRenderTask;
class RenderingTask;
class TransportNode;

class BounceProgressCallback : public engine::Engine::RenderFinishedCallback {
public:
    // Publishing the progress on every 32nd block only.
    static constexpr int32_t PROGRESS_UPDATE_INTERVAL = 32;
    static constexpr int64_t STALLED_FRAMES_LIMIT = 65536;

    // Gives every audio sub-task of the task this callback.
    BounceProgressCallback(MavroDocument* document, MavroDocumentNode* documentNode, RenderingTask* task);
    ~BounceProgressCallback() override;

    int updateProgress() override;
    // The transport stops if it plays, and its position becomes the start beat.
    void prepareRendering() override;
    // The transport starts rendering at the start beat.
    void beforeRendering() override;
    // The transport stops and returns to the document transport's playback start.
    void afterRendering() override;

    // A real-time bounce's task makes itself the receiver of the markers (null again when it goes).
    void initRealtimeBounceRenderTask(RealtimeBounceRenderTask* task) { mRealtimeTask = task; }
    RealtimeBounceRenderTask* getRealtimeTask() const { return mRealtimeTask; }
    MavroDocumentNode* getDocumentNode() const { return mDocumentNode; }

    // Any thread: in real time the outputs fail on the "Sample writer" thread while the device thread
    // reads the count.
    void increaseSubTaskErrorCount() { mErrorCount.fetch_add(1, std::memory_order_relaxed); }
    int32_t getErrorCount() const { return mErrorCount.load(std::memory_order_relaxed); }
    int32_t getSubTaskCount() const { return mSubTaskCount; }
    bool hasStalled() const { return mStalled; }
    RenderingTask* getTask() const { return mTask; }

protected:
    // The context of the block just rendered: the document node's.
    virtual engine::Context const* getBlockContext() const;
    // The document's transport node, or null.
    virtual TransportNode* getTransport() const;

private:
    void addWarpMarkers(engine::Context const* context, engine::BeatTime start, engine::BeatTime end);

    RenderingTask* mTask;
    int32_t mSubTaskCount;
    MavroDocumentNode* mDocumentNode;
    MavroDocument* mDocument;
    unsigned char* mProgressRecord;
    int32_t mUpdateCount = 0;
    int64_t mFramesRendered = 0;
    std::atomic<int32_t> mErrorCount{0};
    RealtimeBounceRenderTask* mRealtimeTask = nullptr;
    // Progress watch: the last block's final beat time, and the frames since it last moved.
    engine::BeatTime mLastBeatTime = 0;
    bool mHasLastBeatTime = false;
    int64_t mFramesWithoutProgress = 0;
    bool mStalled = false;
};

} // namespace mvr::core
