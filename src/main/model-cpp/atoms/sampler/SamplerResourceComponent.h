// The component that hands a sampler resource to the sample players of a device: it owns a resource and
// a preview session and refers to the resource that is played, whose node it sends to its own node on
// every change. Object-manager thread.
#pragma once

#include "model-gen/mavro_common_atoms/SamplerResourceComponentBase.h"

namespace mvr::common_atoms {

class SamplerResourceComponent : public SamplerResourceComponentBase {
public:
    static constexpr unsigned int PLAYBACK_RESOURCE_MESSAGE = 0;

    SamplerResourceComponent() = default;
    ~SamplerResourceComponent() override;

    mvr::core::EngineObjectNode* doCreateNode() override;
    // Holds the resource (not adopting it), then sends its node (made where it has none) or a null node,
    // also when the resource stays.
    void doSetPlaybackResource(mvr::core::SamplerResourceBase* playbackResource) override;
};

} // namespace mvr::common_atoms
