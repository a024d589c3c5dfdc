// The node of a sampler resource component: one pointer-event outport (port type 27) whose last value is
// the data of the resource the players play. The resource node is only pointed at: the resource's own
// model object owns it. Built on the object-manager thread; messages and chunks on the audio thread.
#pragma once

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::core {
class SamplerResourceNode;
} // namespace mvr::core

namespace mvr::common_atoms {

class SamplerResourceComponent;

class SamplerResourceComponentNode : public mvr::core::ComponentNode {
public:
    static constexpr engine::PortType RESOURCE_PORT_TYPE = 27;
    static constexpr unsigned int CAPACITY = 1024;

    explicit SamplerResourceComponentNode(SamplerResourceComponent const* component);
    ~SamplerResourceComponentNode() override;

    void init() override;
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getOutPortType(unsigned int) const override { return RESOURCE_PORT_TYPE; }
    engine::Outport* getOutport(unsigned int) override { return &mOutport; }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    void processf(engine::Context const* context);

    mvr::core::SamplerResourceNode* getResourceNode() const { return mResource; }

private:
    SamplerResourceComponent const* mComponent;
    mvr::core::SamplerResourceNode* mResource = nullptr;
    engine::DiscreteParameterOutport mOutport;
    bool mChanged = false;
};

} // namespace mvr::common_atoms
