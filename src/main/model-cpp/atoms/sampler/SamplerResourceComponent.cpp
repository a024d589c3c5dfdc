#include "src/main/model-cpp/atoms/sampler/SamplerResourceComponent.h"

#include "model-gen/mavro_core/SamplerResourceBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/sampler/SamplerResourceComponentNode.h"

namespace mvr::common_atoms {

SamplerResourceComponent::~SamplerResourceComponent() = default;

mvr::core::EngineObjectNode* SamplerResourceComponent::doCreateNode() {
    return new SamplerResourceComponentNode(this);
}

void SamplerResourceComponent::doSetPlaybackResource(mvr::core::SamplerResourceBase* playbackResource) {
    SamplerResourceComponentBase::doSetPlaybackResource(playbackResource);
    // Without the component's node the message is dropped: no resource node is built for it then.
    mvr::core::EngineObjectNode* node =
        playbackResource && hasNode() ? playbackResource->createEngineObjectNode() : nullptr;
    sendMessage(PLAYBACK_RESOURCE_MESSAGE, engine::Arguments::createWithNodePointer(node));
}

} // namespace mvr::common_atoms
