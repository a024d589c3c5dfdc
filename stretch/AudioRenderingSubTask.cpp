/*
 * Writes one output of an offline render to a wave file or to the streamed-data connection shared
 * by the process. A render calls start, then write for each block, then finish, and the
 * description taken at the start sets the sample format for the rest. I/O exceptions end in one
 * place that marks the sub-task failed, after which start, write and warp marker calls return at
 * once. Finish still has to be called after a failure, because it closes down the file and, for
 * the last sub-task, the connection.
 */
#include "stretch/AudioRenderingSubTask.h"

#include "app/engine/EngineProcess.h"
#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"
#include "pindra/core/ObjectManager.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/SampleFormatConversion.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "stretch/BounceProgressCallback.h"
#include "stretch/RenderingTask.h"
#include "stretch/SendErrorMessageAction.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace mvr::core {

base::core::SmartPtr<base::core::Socket> streamedDataSocket QUENDA_AT_PROCESS_START(23);
base::core::SmartPtr<base::core::OutputStream> streamedDataOutput QUENDA_AT_PROCESS_START(23);

// "openning" is the text the application and its tests know.
char const* const AudioRenderingSubTask::SIMULATED_START_ERROR = "Simulated error when bouncing and openning file";
char const* const AudioRenderingSubTask::SIMULATED_WRITE_ERROR = "Simulated error when bouncing and writing data";
char const* const AudioRenderingSubTask::SIMULATED_FINISH_ERROR = "Simulated error when bouncing and closing file";

namespace {

constexpr int32_t SIMULATE_START_ERROR = 1;
constexpr int32_t SIMULATE_WRITE_ERROR = 2;
constexpr int32_t SIMULATE_FINISH_ERROR = 3;

char const* const STREAMED_DATA_SERVICE = "streamed-data";

void releaseStreamedDataConnection() {
    streamedDataOutput = nullptr;
    streamedDataSocket = nullptr;
}

} // namespace

// The deleter is free because the buffer comes from posix_memalign, not from new.
AudioRenderingSubTask::AudioRenderingSubTask() : mStreamBuffer(nullptr, std::free) {}

// Defined here, where WaveSampleFile is a complete type; the header only declares it, which is not
// enough for the unique_ptr to delete it.
AudioRenderingSubTask::~AudioRenderingSubTask() = default;

engine::AudioOutport* AudioRenderingSubTask::getOfflineRenderingAudioSource() {
    EngineObject* source = getSourceObject();
    EngineObjectNode* node = source ? source->getNode() : nullptr;
    return node ? dynamic_cast<engine::AudioOutport*>(node->getOutport(0)) : nullptr;
}

int AudioRenderingSubTask::getOfflineRenderingAudioSourceLatency() {
    return getOutputLatency();
}

void AudioRenderingSubTask::startOfflineRendering(engine::SampleDescription const& description, bool /*isFirst*/) {
    if (mFailed)
        return;
    try {
        // Thrown inside the try block, so a simulated failure takes the same path as a real one.
        if (getErrorSimulationMode() == SIMULATE_START_ERROR)
            throw base::core::IOException(base::core::String(SIMULATED_START_ERROR));
        mDescription = description;
        if (isStreamed())
            startStream();
        else
            startFile();
    } catch (base::core::IOException const& e) {
        errorBouncingOffline(e.getMessage());
    }
}

void AudioRenderingSubTask::startFile() {
    auto file = std::make_unique<engine::WaveSampleFile>();
    file->setDescription(mDescription);
    engine::Filename const name(getOutputFile());
    file->open(&name, 0, engine::SampleFile::WRITE);
    // Stored only after open has returned. If open throws, the member stays null and no
    // half-opened file is left behind.
    mFile = std::move(file);
}

void AudioRenderingSubTask::startStream() {
    // A later streamed sub-task of the render shares the connection the first one made; the
    // receiver id in front of its blocks tells them apart.
    if (streamedDataSocket)
        return;
    // Held locally until the service is connected: if that throws, the shared pointers stay null
    // and the next streamed sub-task tries again.
    base::core::SmartPtr<base::core::Socket> socket =
            base::core::Socket::create(engineServerName, static_cast<unsigned int>(engineServerPort));
    base::core::ServiceConnection::connect(socket.get(), base::core::String(STREAMED_DATA_SERVICE),
                                           base::core::String(STREAMED_DATA_SERVICE));
    // Kept only once the application has accepted the service.
    streamedDataSocket = socket;
    streamedDataOutput = socket->getOutputStream();
}

void AudioRenderingSubTask::writeOfflineRenderedInterleavedSamples(float* interleavedStereo, unsigned int frames) {
    if (mFailed)
        return;
    try {
        if (getErrorSimulationMode() == SIMULATE_WRITE_ERROR)
            throw base::core::IOException(base::core::String(SIMULATED_WRITE_ERROR));
        if (isStreamed())
            writeStream(interleavedStereo, frames);
        else if (mFile)
            mFile->writeInterleavedSamples(interleavedStereo, frames);
    } catch (base::core::IOException const& e) {
        errorBouncingOffline(e.getMessage());
    }
}

void AudioRenderingSubTask::writeStream(float const* interleaved, unsigned int frames) {
    if (!streamedDataOutput)
        throw base::core::IOException(base::core::String("No streamed-data connection"));
    // Counts single samples, not frames: 512 stereo frames are 1024 samples, or 2048 bytes at 16
    // bits.
    size_t const count = size_t(frames) * mDescription.channels;
    engine::SampleDescription::AudioBitDepth const depth = mDescription.bitDepth;
    // Checked before anything is sent, so an unsupported depth leaves no partial block on the
    // connection the other sub-tasks use.
    if (depth != engine::SampleDescription::BIT_DEPTH_16 && depth != engine::SampleDescription::BIT_DEPTH_24 &&
        depth != engine::SampleDescription::BIT_DEPTH_FLOAT)
        throw base::core::IOException(
                base::core::String("Streamed rendering supports only 16-bit, 24-bit and 32-bit float samples"));
    size_t const bytes = count * engine::SampleDescription::bytesPerSample(depth);
    // The buffer only grows. Its size may therefore exceed the current block, and the count sent
    // below has to be the block's own bytes, not the buffer's size.
    if (bytes > mStreamBufferSize) {
        void* block = nullptr;
        if (posix_memalign(&block, 16, bytes) != 0 || block == nullptr)
            throw std::bad_alloc();
        mStreamBuffer.reset(static_cast<unsigned char*>(block));
        mStreamBufferSize = bytes;
    }
    // The converters take a writable source; they only read it.
    float* source = const_cast<float*>(interleaved);
    if (depth == engine::SampleDescription::BIT_DEPTH_16)
        engine::convertFloatToI16LE(source, mStreamBuffer.get(), int(count));
    else if (depth == engine::SampleDescription::BIT_DEPTH_24)
        engine::convertFloatToI24LE(source, mStreamBuffer.get(), int(count));
    else
        std::memcpy(mStreamBuffer.get(), interleaved, bytes);
    // Id and byte count go out before the samples, so that the receiver knows whose block follows
    // and where it ends.
    streamedDataOutput->writeInt32(getStreamedDataReceiverId());
    streamedDataOutput->writeInt32(int32_t(bytes));
    streamedDataOutput->writeBytes(mStreamBuffer.get(), bytes);
}

void AudioRenderingSubTask::finishedOfflineRendering(bool isLast) {
    if (!mFailed) {
        try {
            // Simulated before the real finish, so no end mark is sent and the file's explicit
            // close is skipped, yet the cleanup below still runs.
            if (getErrorSimulationMode() == SIMULATE_FINISH_ERROR)
                throw base::core::IOException(base::core::String(SIMULATED_FINISH_ERROR));
            if (isStreamed())
                finishStream();
            else
                finishFile();
        } catch (base::core::IOException const& e) {
            errorBouncingOffline(e.getMessage());
        }
    }
    // Whatever happened, the file's descriptor goes now, and the last sub-task of a render ends the
    // streamed-data connection (also when it failed itself, or wrote a file).
    mFile.reset();
    if (isLast)
        releaseStreamedDataConnection();
}

void AudioRenderingSubTask::finishStream() {
    if (!streamedDataOutput)
        throw base::core::IOException(base::core::String("No streamed-data connection"));
    // The end mark takes the place of a byte count; no samples follow it. The flush pushes out
    // what the stream may still hold before the connection can be released.
    streamedDataOutput->writeInt32(getStreamedDataReceiverId());
    streamedDataOutput->writeInt32(STREAM_END_MARK);
    streamedDataOutput->flush();
}

// Without an open file there is nothing to finish. Otherwise the parent task is given the closing
// warp marker at the file's end, unless it already has one, and only then is the file closed.
void AudioRenderingSubTask::finishFile() {
    if (!mFile)
        return;
    auto* task = dynamic_cast<RenderingTask*>(getParent());
    uint32_t const rate = mFile->getDescription().sampleRate;
    // The marker's time is the written length in seconds: 96000 frames at 48000 Hz give 2.0. The
    // rate check keeps the division from a zero divisor.
    if (task != nullptr && !task->hasAddedLastWarpMarker() && rate > 0)
        task->addLastWarpMarker(double(mFile->getDescription().length) / double(rate));
    mFile->close();
}

void AudioRenderingSubTask::addOfflineWarpMarker(double beatsSinceStart, double timeSinceStart) {
    if (mFailed || isStreamed() || !mFile)
        return;
    mFile->addWarpMarker(beatsSinceStart, timeSinceStart);
}

// A later failure replaces the text but is not counted again, so the callback's count stays one
// per failed output.
void AudioRenderingSubTask::onError(base::core::String const& message) {
    bool const first = !mFailed;
    mErrorText = message;
    mFailed = true;
    // One output counts once: the callback stops the render when every output has failed.
    if (first && mCallback != nullptr)
        mCallback->increaseSubTaskErrorCount();
}

void AudioRenderingSubTask::errorBouncingOffline(base::core::String const& message) {
    onError(message);
    sendErrorMessage();
}

// Records the failure on the calling thread and leaves the report to the object manager. Without a
// manager nothing is posted, but the sub-task still counts as failed.
void AudioRenderingSubTask::errorBouncingRealtime(base::core::String const& message) {
    onError(message);
    NodeManager* manager = NodeManager::getInstance();
    if (pindra::core::ObjectManager* objectManager = manager ? manager->getObjectManager() : nullptr)
        objectManager->asyncExec(new SendErrorMessageAction(this));
}

// Answers true once per sub-task, since it sets the flag as it answers. A caller that gets true
// has to send the report, as no later call will offer it again.
bool AudioRenderingSubTask::takeErrorReport() {
    if (!mFailed || mErrorReported)
        return false;
    mErrorReported = true;
    return true;
}

void AudioRenderingSubTask::sendErrorMessage() {
    if (takeErrorReport())
        errorWritingAudioFile(mErrorText);
}

} // namespace mvr::core
