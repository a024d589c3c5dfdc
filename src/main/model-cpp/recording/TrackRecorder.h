#pragma once

#include "model-gen/mavro_core/TrackRecorderBase.h"

namespace mvr::core {

// The model object of a track's recorder: creates the recorder node, forwards the file-name provider
// and the simulated-error code to it, and tells the application about the files the writers finished.
class TrackRecorder : public TrackRecorderBase {
public:
    // Node messages to the recorder node.
    static constexpr unsigned int SET_FILE_NAME_PROVIDER_MESSAGE = 46;
    static constexpr unsigned int SIMULATE_ERROR_MESSAGE = 47;

    TrackRecorder() = default;
    ~TrackRecorder() override = default;

    void doSetRecordedFileNameProvider(EngineRecordedFileNameProvider* provider) override;
    void simulateErrorOnRecordingAudio(int32_t when) override;

    // Model thread, from the writers' reports: the operations go to the application while the object
    // still belongs to a client.
    void onFinishedWritingAudioFile(int fileId, int64_t lengthInFrames, base::core::String const& errorMessage);
    void onErrorWritingAudioFile(base::core::String const& path, base::core::String const& errorMessage);

protected:
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
