// The node of any sampler resource: what a sampler resource component hands to its players is the data
// the node answers. Audio thread once built.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/sampler/SamplerResourceData.h"

namespace mvr::core {

class SamplerResourceNode : public EngineObjectNode {
public:
    using EngineObjectNode::EngineObjectNode;

    void init() override {}
    virtual SamplerResourceData* getResourceData() const = 0;
};

} // namespace mvr::core
