// The node of a track's launcher column: the slots' nodes in column order (child type 0). The track node
// and the clip launcher walk it to find clips by slot, free slots and blocks of clips. Its parent is the
// track's node. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

namespace mvr::core {

class MatrixSlotNode;
class MatrixTrackSlots;

class MatrixTrackSlotsNode : public EngineObjectNode {
public:
    static constexpr unsigned int SLOTS = 0;

    explicit MatrixTrackSlotsNode(MatrixTrackSlots const* slots);
    ~MatrixTrackSlotsNode() override;

    void init() override;
    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void clearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override;
    EngineObjectNode* doGetParent() const override { return mParent; }
    void afterAddedToParent(EngineObjectNode* parent) override { mParent = parent; }
    void beforeRemovedFromParent(EngineObjectNode*) override { mParent = nullptr; }

    NodeChildContainer<MatrixSlotNode> const& getSlots() const { return mSlots; }
    EngineObjectNode* getTrack() const { return mParent; }

private:
    mutable NodeChildContainer<MatrixSlotNode> mSlots;
    EngineObjectNode* mParent = nullptr;
};

} // namespace mvr::core
