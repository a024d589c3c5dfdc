// The node of a multisample resource: the nodes of its zones as child type 0, in the order of "zones".
// The zone nodes it holds go with it; one that leaves the list is retired by its zone. Built on
// the object-manager thread (constructor, init); child changes on the audio thread, where the list never
// grows (the node manager plans its room).
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <cstddef>

namespace mvr::core {

class MultisampleResource;
class MultisampleZoneNode;

class alignas(64) MultiSampleResourceNode : public EngineObjectNode {
public:
    explicit MultiSampleResourceNode(MultisampleResource const* resource);
    ~MultiSampleResourceNode() override;

    // Child type 0 from the model's list: every zone's node, made where it has none.
    void init() override;
    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    // Takes every zone node out and destroys none.
    void clearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override;

    size_t getZoneNodeCount() const { return mZones.getChildCount(); }
    MultisampleZoneNode* getZoneNodeAt(size_t index) const;

private:
    MultisampleResource const* mModel;
    // Mutable: the node manager plans the list's room through getChildContainerForChanges.
    mutable NodeChildContainer<EngineObjectNode> mZones;
};

} // namespace mvr::core
