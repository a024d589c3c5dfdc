#include "stretch/RealtimeBounceRenderTask.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/SampleFormatConversion.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/transport/TransportNode.h"
#include "stretch/AudioRenderingSubTask.h"
#include "stretch/BounceProgressCallback.h"
#include "stretch/RealtimeBounceSampleBackgroundWriter.h"
#include "stretch/RenderingTask.h"

#include <algorithm>

namespace mvr::core {

namespace {

// The converted piece of a block; the conversion writes whole vectors, hence the 8 spare values.
constexpr unsigned int PIECE_FRAMES = unsigned(engine::core::MAX_INTERNAL_BLOCK_SIZE);
constexpr unsigned int PIECE_SAMPLES = 2 * PIECE_FRAMES + 8;

// The audio sub-tasks of the task that take part in the render, in order.
std::vector<AudioRenderingSubTask*> renderedSubTasks(BounceProgressCallback* callback) {
    std::vector<AudioRenderingSubTask*> subTasks;
    RenderingTask* task = callback != nullptr ? callback->getTask() : nullptr;
    if (task == nullptr)
        return subTasks;
    for (uint64_t i = 0; i < task->getSubTaskCount(); ++i)
        if (auto* subTask = dynamic_cast<AudioRenderingSubTask*>(task->getSubTaskAt(i));
            subTask && !subTask->isFailed())
            subTasks.push_back(subTask);
    return subTasks;
}

} // namespace

RealtimeBounceRenderTask::RealtimeBounceRenderTask(engine::Engine* engine, std::vector<base::core::String>& fileNames,
                                                   std::vector<engine::AudioOutport const*>& outports,
                                                   std::vector<int>& latencies, BounceProgressCallback* callback,
                                                   engine::SampleDescription::AudioBitDepth bitDepth, bool dither)
    : mEngine(engine), mFileNames(fileNames), mOutports(outports), mLatencies(latencies), mCallback(callback),
      mBitDepth(bitDepth), mDither(dither),
      mSampleRate(uint32_t(int(engine != nullptr ? engine->getContext()->getSampleRate() : 0.0))),
      mOutputCount(int32_t(std::min({fileNames.size(), outports.size(), latencies.size()}))) {
    mCallback->initRealtimeBounceRenderTask(this);
    std::vector<AudioRenderingSubTask*> const subTasks = renderedSubTasks(callback);
    engine::SampleDescription description;
    description.length = 0;
    description.bitDepth = bitDepth;
    description.channels = 2;
    description.sampleRate = mSampleRate;
    mWriters.reserve(size_t(mOutputCount));
    for (int32_t i = 0; i < mOutputCount; ++i) {
        AudioRenderingSubTask* subTask = size_t(i) < subTasks.size() ? subTasks[size_t(i)] : nullptr;
        mWriters.push_back(std::make_unique<RealtimeBounceSampleBackgroundWriter>(&mFilesDone, callback, subTask));
        mWriters.back()->queueOpen(mFileNames[size_t(i)], description, 0);
    }
}

RealtimeBounceRenderTask::~RealtimeBounceRenderTask() {
    // A task that never ran to its end still owes its files their close; the writer thread must be done
    // with every writer before it goes.
    if (!mClosesQueued)
        closeFiles();
    for (auto& writer : mWriters)
        writer->ping();
    if (mCallback != nullptr)
        mCallback->initRealtimeBounceRenderTask(nullptr);
}

void RealtimeBounceRenderTask::closeFiles() {
    for (auto& writer : mWriters)
        writer->queueClose();
    mClosesQueued = true;
}

void RealtimeBounceRenderTask::prepareRendering() {
    mPrepared = true;
    // The buffers are cleared here, on the device thread that uses them, not by the waiting document.
    if (MavroDocumentNode* node = mCallback->getDocumentNode())
        node->clearBuffers();
    mCallback->prepareRendering();
}

void RealtimeBounceRenderTask::beforeRendering() {
    mRendering = true;
    mCallback->beforeRendering();
}

void RealtimeBounceRenderTask::afterRendering() {
    mCallback->afterRendering();
    mRendering = false;
}

void RealtimeBounceRenderTask::beforeProcess(engine::Context const*) {
    mInBlock = true;
    if (mPrepared)
        return;
    // A transport's very first chunk runs at its start-up tempo, not the document's: a bounce that began
    // there would be longer than its span. It begins with the next block.
    MavroDocumentNode* node = mCallback->getDocumentNode();
    TransportNode const* transport = node != nullptr ? node->getTransport() : nullptr;
    if (transport != nullptr && transport->isFirstChunk())
        return;
    prepareRendering();
    beforeRendering();
}

bool RealtimeBounceRenderTask::afterProcess(engine::Context const* context) {
    mInBlock = false;
    if (!mPrepared)
        return true;
    int const n = mCallback->updateProgress();
    if (n == -1) {
        closeFiles();
        afterRendering();
        return false;
    }

    // The engine's chunks are at most PIECE_FRAMES long.
    int const len = std::min(int(context->getLen()), int(PIECE_FRAMES));
    bool const clip = mBitDepth != engine::SampleDescription::BIT_DEPTH_FLOAT;
    bool const dither = mDither && clip;
    int const identity[2] = {0, 1};
    alignas(16) float interleaved[PIECE_SAMPLES];
    int finished = 0;
    for (int32_t i = 0; i < mOutputCount; ++i) {
        int const latency = mLatencies[size_t(i)];
        // The first `latency` frames of an output are skipped; it runs as many frames past the end.
        int const from = std::max(latency - mFramesProcessed, 0);
        int const end = latency + mFramesAccepted + n - mFramesProcessed;
        int const to = std::min(len, end);
        engine::AudioOutport const* outport = mOutports[size_t(i)];
        if (outport != nullptr && from < to) {
            // Only the frames up to the last one that goes into the file are converted.
            outport->getBuffer()->toInterleavedFloat32Data(interleaved, uint32_t(to), 2, identity, clip);
            if (dither)
                engine::ditherTriangular(interleaved, mBitDepth, 2 * to);
            mWriters[size_t(i)]->queueWriteInterleavedStereo(interleaved, unsigned(from), unsigned(to - from));
        }
        if (end <= 0)
            ++finished;
    }
    mFramesProcessed += len;
    mFramesAccepted += n;
    mFinishedOutputs = finished;

    if (finished == mOutputCount) {
        afterRendering();
        double const beats = mCallback->getTask()->getEndBeatTime() - mCallback->getTask()->getStartBeatTime();
        double const seconds = mOutputCount > 0 && mSampleRate > 0
                                   ? double(mWriters[0]->getQueuedRecordedLength()) / double(mSampleRate)
                                   : 0.0;
        addWarpMarker(beats, seconds);
        closeFiles();
        return false;
    }
    return true;
}

void RealtimeBounceRenderTask::addWarpMarker(double beats, double seconds) {
    if (MavroDocumentNode* node = mCallback->getDocumentNode())
        node->addRealtimeBounceWarpMarker(mCallback->getTask(), beats, seconds);
    for (auto& writer : mWriters)
        writer->queueAddWarpMarker(beats, seconds);
}

void RealtimeBounceRenderTask::shutdown() {
    if (mShutDown)
        return;
    mShutDown = true;
    for (size_t i = 0; i < mWriters.size(); ++i)
        mFilesDone.wait();
}

} // namespace mvr::core
