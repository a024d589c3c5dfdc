#include "src/main/model-cpp/recording/TrackRecorder.h"

#include "pindra/client/Client.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProvider.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"

namespace mvr::core {

EngineObjectNode* TrackRecorder::doCreateNode() {
    pindra::client::Client* client = pindra::client::Client::get(this);
    return new TrackRecorderNode(this, client != nullptr ? client->getObjectManager() : nullptr);
}

void TrackRecorder::doSetRecordedFileNameProvider(EngineRecordedFileNameProvider* provider) {
    TrackRecorderBase::doSetRecordedFileNameProvider(provider);
    EngineObjectNode* providerNode = provider != nullptr ? provider->createEngineObjectNode() : nullptr;
    sendMessage(SET_FILE_NAME_PROVIDER_MESSAGE, engine::Arguments::createWithNodePointer(providerNode));
}

void TrackRecorder::simulateErrorOnRecordingAudio(int32_t when) {
    sendMessage(SIMULATE_ERROR_MESSAGE, engine::Arguments::createWithInt(when));
}

void TrackRecorder::onFinishedWritingAudioFile(int fileId, int64_t lengthInFrames,
                                               base::core::String const& errorMessage) {
    if (pindra::client::Client::get(this) != nullptr)
        finishedWritingAudioFile(fileId, lengthInFrames, errorMessage);
}

void TrackRecorder::onErrorWritingAudioFile(base::core::String const& path, base::core::String const& errorMessage) {
    if (pindra::client::Client::get(this) != nullptr)
        errorWritingAudioFile(path, errorMessage);
}

} // namespace mvr::core
