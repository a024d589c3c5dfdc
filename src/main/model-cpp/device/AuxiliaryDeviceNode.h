// The node of an auxiliary device: it holds the node of the contents it was made with, taken from them
// while held (contents replaced or destroyed meanwhile do not free it under this node) and given back to
// contents that still live when this node goes. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/routing/PartNodes.h"

namespace mvr::core {

class AuxiliaryDevice;

class alignas(64) AuxiliaryDeviceNode final : public ComponentNode {
public:
    AuxiliaryDeviceNode(AuxiliaryDevice const* device, EngineObjectNode* contentsNode);

    EngineObjectNode* getContentsNode() const { return mContentsNode.get(); }

private:
    HeldPartNode<EngineObjectNode> mContentsNode;
};

} // namespace mvr::core
