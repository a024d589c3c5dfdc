// An audio output of a rendering task ("audio_rendering_sub_task") and the engine's interface to it
// during an offline render: the engine asks it for the outport to record and that signal's latency and
// hands it the rendered interleaved stereo frames, which it writes to "output_file" (WAVE/RF64 with warp
// markers) or, when "streamed_data_receiver_id" is not 0, streams to the application over the process's
// one "streamed-data" connection. Every I/O failure (real, or simulated by "error_simulation_mode": 1 the
// start, 2 writing, 3 the finish) becomes the sub-task's error text and is reported to the application
// once; a failed sub-task ignores every further call while the other outputs go on.
//
// Object-manager thread (offline rendering runs there), except errorBouncingRealtime, which any thread
// may call: its report travels to the object-manager thread as a SendErrorMessageAction.
//
// Streamed-data wire format, per block: int32 receiver id and int32 byte count in the connection
// stream's byte order (big-endian), then the samples little-endian in the render's sample type; at the end
// of the sub-task the receiver id and -1.
#pragma once

#include "base/core/OutputStream.h"
#include "base/core/Socket.h"
#include "base/core/String.h"
#include "model-gen/mavro_core/AudioRenderingSubTaskBase.h"
#include "src/main/cpp/core/OfflineRenderingTask.h"
#include "src/main/cpp/io/SampleDescription.h"

#include <cstdint>
#include <memory>

namespace engine {
class WaveSampleFile;
}

namespace mvr::core {

class BounceProgressCallback;

// The process's connection for streamed renders: none until the first streamed sub-task starts, released
// when the last sub-task of a render finishes. One render uses it at a time.
extern base::core::SmartPtr<base::core::Socket> streamedDataSocket;
extern base::core::SmartPtr<base::core::OutputStream> streamedDataOutput;

class AudioRenderingSubTask : public AudioRenderingSubTaskBase, public engine::OfflineRenderingTask {
public:
    // The texts of the simulated failures (on purpose as the application's tests expect them).
    static char const* const SIMULATED_START_ERROR;
    static char const* const SIMULATED_WRITE_ERROR;
    static char const* const SIMULATED_FINISH_ERROR;
    // The end mark of a streamed sub-task, in place of a byte count.
    static constexpr int32_t STREAM_END_MARK = -1;

    AudioRenderingSubTask();
    ~AudioRenderingSubTask() override;

    // ---- offline rendering (engine::OfflineRenderingTask) ----
    // Outport 0 of the source object's node; null when the object, its node or an audio outport 0 is
    // missing (the document leaves such a sub-task out of the render).
    engine::AudioOutport* getOfflineRenderingAudioSource() override;
    int getOfflineRenderingAudioSourceLatency() override;
    void startOfflineRendering(engine::SampleDescription const& description, bool isFirst) override;
    void writeOfflineRenderedInterleavedSamples(float* interleavedStereo, unsigned int frames) override;
    void finishedOfflineRendering(bool isLast) override;

    // Into the file's warp markers, unless failed or streamed.
    void addOfflineWarpMarker(double beatsSinceStart, double timeSinceStart) override;

    void setBounceProgressCallback(BounceProgressCallback* callback) { mCallback = callback; }
    BounceProgressCallback* getBounceProgressCallback() const { return mCallback; }

    // ---- failures ----
    // The message becomes the error text; the sub-task has failed and the callback counts it.
    void onError(base::core::String const& message);
    // onError, then "error_writing_audio_file" at once unless already reported.
    void errorBouncingOffline(base::core::String const& message);
    // onError, then the report is posted to the engine's object manager. Any thread.
    void errorBouncingRealtime(base::core::String const& message);
    // The report of a failure not yet reported.
    void sendErrorMessage();
    // Sets the reported flag and answers whether the report is still due (failed and not yet reported).
    bool takeErrorReport();

    bool isFailed() const { return mFailed; }
    bool isErrorReported() const { return mErrorReported; }
    base::core::String const& getErrorText() const { return mErrorText; }
    bool isStreamed() const { return getStreamedDataReceiverId() != 0; }
    engine::SampleDescription const& getDescription() const { return mDescription; }

private:
    void startFile();
    void startStream();
    void writeStream(float const* interleaved, unsigned int frames);
    void finishFile();
    void finishStream();

    std::unique_ptr<engine::WaveSampleFile> mFile;
    engine::SampleDescription mDescription;
    base::core::String mErrorText;
    bool mFailed = false;
    bool mErrorReported = false;
    BounceProgressCallback* mCallback = nullptr;
    // The converted bytes of one streamed block, 16-byte aligned, grown as needed.
    std::unique_ptr<unsigned char, void (*)(void*)> mStreamBuffer;
    size_t mStreamBufferSize = 0;
};

} // namespace mvr::core
