// The node of an auxiliary device: it refers to the node of the device's contents, which the contents
// own. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::core {

class AuxiliaryDevice;

class alignas(64) AuxiliaryDeviceNode final : public ComponentNode {
public:
    AuxiliaryDeviceNode(AuxiliaryDevice const* device, EngineObjectNode* contentsNode);

    EngineObjectNode* getContentsNode() const { return mContentsNode; }

private:
    EngineObjectNode* const mContentsNode;
};

} // namespace mvr::core
