// The node of an auxiliary device grid: the nodes of the devices it plays, as children of type 0, run in
// list order. The list owns the nodes it holds (they go with this node, and their devices then forget
// them); a node taken out of it is its device's again. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"

namespace mvr::core {

class AuxiliaryDeviceGrid;

class alignas(64) AuxiliaryDeviceGridNode : public ComponentNodeWithChildren {
public:
    explicit AuxiliaryDeviceGridNode(AuxiliaryDeviceGrid const* grid);

    // Starts with the nodes of the devices the grid plays already.
    void init() override;
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;

    NodeChildContainer<ComponentNode> const& getPlaybackDevices() const { return mPlaybackDevices; }

private:
    NodeChildContainer<ComponentNode> mPlaybackDevices;
};

} // namespace mvr::core
