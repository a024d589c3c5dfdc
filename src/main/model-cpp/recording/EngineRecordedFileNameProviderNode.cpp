#include "src/main/model-cpp/recording/EngineRecordedFileNameProviderNode.h"

#include "src/main/model-cpp/recording/EngineRecordedFileNameProvider.h"

namespace mvr::core {

// The provider is read without a check, so it must not be null. Later numbers come from the node's
// own counter.
EngineRecordedFileNameProviderNode::EngineRecordedFileNameProviderNode(EngineRecordedFileNameProvider const* provider)
    : EngineObjectNode(provider), mBaseName(provider->getBaseName()), mRecordingNumber(provider->getRecordingNumber()) {}

} // namespace mvr::core
