/*
 * Creates the audio-side counterpart of a file name provider, which copies its starting values
 * from it.
 */
#include "src/main/model-cpp/recording/EngineRecordedFileNameProvider.h"

#include "src/main/model-cpp/recording/EngineRecordedFileNameProviderNode.h"

namespace mvr::core {

EngineObjectNode* EngineRecordedFileNameProvider::doCreateNode() {
    return new EngineRecordedFileNameProviderNode(this);
}

} // namespace mvr::core
