// The node of the shared onset timelines: the nodes of the onset timelines as child type 0, in list order.
// A node in the list is destroyed with the list. Built on the object-manager thread (constructor, init);
// child changes on the audio thread, where the list never grows (the node manager plans its room).
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <cstddef>

namespace mvr::core {

class SharedOnsetTimelines;

class alignas(64) SharedOnsetTimelinesNode : public EngineObjectNode {
public:
    explicit SharedOnsetTimelinesNode(SharedOnsetTimelines const* timelines);
    ~SharedOnsetTimelinesNode() override;

    // Child type 0 from the model's list: every timeline's node, made where it has none.
    void init() override;
    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    // Takes every node out and destroys none.
    void clearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override;

    size_t getTimelineNodeCount() const { return mTimelines.getChildCount(); }
    EngineObjectNode* getTimelineNodeAt(size_t index) const { return mTimelines.getChildAt(index); }

private:
    SharedOnsetTimelines const* mModel;
    // Mutable: the node manager plans the list's room through getChildContainerForChanges.
    mutable NodeChildContainer<EngineObjectNode> mTimelines;
};

} // namespace mvr::core
