// The node of a panel-only component: as many inports (port type 30) as the component had when the node
// was made, no outports, no polyphony, no processing; connections are accepted and ignored.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::common_atoms {

class PanelOnlyComponentDummyNode : public mvr::core::ComponentNode {
public:
    static constexpr engine::PortType INPORT_TYPE = 30;

    PanelOnlyComponentDummyNode(mvr::core::EngineObject const* component, unsigned int inports);

    unsigned int getNumInPorts() const override { return mInports; }
    engine::PortType getInPortType(unsigned int index) const override {
        return index < mInports ? INPORT_TYPE : NO_PORT_TYPE;
    }
    void connectInport(unsigned int, engine::Outport const*) override {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override { return {}; }

private:
    unsigned int mInports;
};

} // namespace mvr::common_atoms
