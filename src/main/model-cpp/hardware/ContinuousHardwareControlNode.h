// The engine side of a continuous hardware control (absolute or relative): its mapping nodes, children
// of type 0 in mapping order, which it owns. Touch reaches every mapped parameter (messages 28 and 29 to
// its model object); a mapping added or removed while the control is touched begins or ends its
// parameter's touch. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/NodeChildContainer.h"
#include "src/main/model-cpp/hardware/HardwareControlNode.h"
#include "src/main/model-cpp/hardware/HardwareControlParameterMappingNode.h"

namespace mvr::core {

class alignas(64) ContinuousHardwareControlNode : public HardwareControlNode {
public:
    static constexpr unsigned int MAPPINGS = 0;

    using HardwareControlNode::HardwareControlNode;

    // Starts with the nodes of the mappings the control has already.
    void init() override;

    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void clearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override;
    NodeChildContainer<HardwareControlParameterMappingNode> const& getMappings() const { return mMappings; }

protected:
    void onBeginTouch() override;
    void onEndTouch() override;
    size_t getMappingCount() const { return mMappings.getChildCount(); }
    HardwareControlParameterMappingNode* getMappingAt(size_t i) const { return mMappings.getTypedChildAt(i); }

private:
    NodeChildContainer<HardwareControlParameterMappingNode> mMappings;
};

} // namespace mvr::core
