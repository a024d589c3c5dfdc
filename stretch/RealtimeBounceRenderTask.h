// A real-time bounce: records chosen outputs of the running engine into WAVE files while the device plays
// the bounced span. On the first block the transport starts at the start beat; after every block each
// output's audio is interleaved, clipped (not for float files) and dithered on the device thread's stack
// and queued on that output's background writer; an output's first `latency` frames are skipped and it
// runs as many frames past the end, and the bounce ends in the first block in which no output has frames
// left. Beat ticks inside the range become warp markers for the application and every file; the final
// marker and the close end the files; a cancel or a failure of every output closes them without it.
//
// Threads: constructed, shut down and destroyed on the object-manager thread; beforeProcess,
// afterProcess and addWarpMarker on the device thread (no allocation, lock or file access there); the
// files are opened, written and closed on the "Sample writer" thread.
#pragma once

#include "base/core/Semaphore.h"
#include "base/core/String.h"
#include "src/main/cpp/core/RealtimeRenderTask.h"
#include "src/main/cpp/io/SampleDescription.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class AudioOutport;
class Engine;
} // namespace engine

namespace mvr::core {

class BounceProgressCallback;
class RealtimeBounceSampleBackgroundWriter;

class RealtimeBounceRenderTask : public engine::RealtimeRenderTask {
public:
    // Output i records outports[i] into fileNames[i] and reports to the i-th audio sub-task of the
    // callback's task that has not failed already (an output without a source is failed and left out
    // before the render starts). Queues every file's open.
    RealtimeBounceRenderTask(engine::Engine* engine, std::vector<base::core::String>& fileNames,
                             std::vector<engine::AudioOutport const*>& outports, std::vector<int>& latencies,
                             BounceProgressCallback* callback, engine::SampleDescription::AudioBitDepth bitDepth,
                             bool dither);
    // Waits until the writer thread has let go of every writer.
    ~RealtimeBounceRenderTask() override;

    void beforeProcess(engine::Context const* context) override;
    bool afterProcess(engine::Context const* context) override;
    void prepareRendering() override;
    void beforeRendering() override;
    void afterRendering() override;
    // Object-manager thread: waits until every file has been closed.
    void shutdown() override;

    // Device thread: "add_warp_marker" to the application through the document node, and the marker
    // into every file.
    void addWarpMarker(double beats, double seconds);

    int getOutputCount() const { return mOutputCount; }
    RealtimeBounceSampleBackgroundWriter* getWriter(int index) const { return mWriters[size_t(index)].get(); }
    uint32_t getSampleRate() const { return mSampleRate; }
    engine::Engine* getEngine() const { return mEngine; }

private:
    void closeFiles();

    engine::Engine* mEngine;
    std::vector<base::core::String> mFileNames;
    std::vector<engine::AudioOutport const*> mOutports;
    std::vector<int> mLatencies;
    BounceProgressCallback* mCallback;
    engine::SampleDescription::AudioBitDepth mBitDepth;
    bool mDither;
    uint32_t mSampleRate;
    int32_t mFramesProcessed = 0;
    int32_t mFramesAccepted = 0;
    int32_t mOutputCount;
    int32_t mFinishedOutputs = 0;
    base::core::Semaphore mFilesDone{0};
    std::vector<std::unique_ptr<RealtimeBounceSampleBackgroundWriter>> mWriters;
    bool mInBlock = false;
    bool mRendering = false;
    bool mPrepared = false;
    // Set on the device thread when the closes were queued; read after the render has ended.
    bool mClosesQueued = false;
    bool mShutDown = false;
};

} // namespace mvr::core
