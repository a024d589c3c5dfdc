#pragma once

#include "model-gen/mavro_core/TrackRecorderBase.h"
#include "src/main/model-cpp/component/DeleteEngineObjectListener.h"

#include <vector>

namespace engine {
class Arguments;
} // namespace engine

namespace mvr::core {

class TrackRecorderBuffer;

// The model object of a track's recorder: creates the recorder node, forwards the file-name provider
// and the simulated-error code to it, and tells the application about the files the writers finished.
class TrackRecorder : public TrackRecorderBase {
public:
    // Node messages to the recorder node.
    static constexpr unsigned int SET_FILE_NAME_PROVIDER_MESSAGE = 46;
    static constexpr unsigned int SIMULATE_ERROR_MESSAGE = 47;

    TrackRecorder();
    ~TrackRecorder() override;
    bool beforeDestruction() override;

    // The node's messages, turned into operations through the recording buffer.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // Made for the object's client on first use; null without a client.
    TrackRecorderBuffer* getBuffer();
    void removeBuffer();

    void doSetRecordedFileNameProvider(EngineRecordedFileNameProvider* provider) override;
    void simulateErrorOnRecordingAudio(int32_t when) override;

    // Model thread, from the writers' reports: the operations go to the application while the object
    // still belongs to a client.
    void onFinishedWritingAudioFile(int fileId, int64_t lengthInFrames, base::core::String const& errorMessage);
    void onErrorWritingAudioFile(base::core::String const& path, base::core::String const& errorMessage);

    // Called by the track before it deletes a hierarchy below it: what the buffer holds for the object's
    // parameters is dropped, and their messages are ignored until the engine objects are gone.
    void aboutToDeleteObjectHierachyBelowTrack(pindra::core::ModelObject* object);
    static bool canObjectHaveDataThatExistsInRecordingBuffer(pindra::core::ModelObject* object);
    // The node manager deletes an engine object; answers whether objects are still awaited.
    bool willDeleteEngineObject(EngineObject* object);
    bool isObjectBeingDeletedFromTrack(pindra::core::ModelObject const* object) const;

protected:
    EngineObjectNode* doCreateNode() override;

private:
    class TrackRecorderDeleteEngineObjectListener : public DeleteEngineObjectListener {
    public:
        explicit TrackRecorderDeleteEngineObjectListener(TrackRecorder* recorder) : mRecorder(recorder) {}
        bool willDeleteEngineObject(EngineObject* object) override { return mRecorder->willDeleteEngineObject(object); }

    private:
        TrackRecorder* mRecorder;
    };

    base::core::SmartPtr<TrackRecorderBuffer> mBuffer;
    std::vector<pindra::core::ModelObject*> mObjectsBeingDeleted; // in the order they came
    TrackRecorderDeleteEngineObjectListener mDeleteListener{this};
};

} // namespace mvr::core
