// The engine side of a hardware controller: the nodes of its controls, built once in the constructor for
// the controls the controller has then (the list cannot change afterwards). A control without a node
// gets one made here, which this node owns; a control that has one already keeps it. Built on the
// object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"
#include "src/main/model-cpp/hardware/HardwareControlNode.h"

#include <vector>

namespace mvr::core {

class HardwareController;

class alignas(64) HardwareControllerNode final : public EngineObjectNode {
public:
    explicit HardwareControllerNode(HardwareController* controller);
    ~HardwareControllerNode() override;

    SharedNodeChildContainer<HardwareControlNode> const& getControls() const { return mControls; }

private:
    SharedNodeChildContainer<HardwareControlNode> mControls;
    // The control nodes made here.
    std::vector<EngineObjectNode*> mOwned;
};

} // namespace mvr::core
