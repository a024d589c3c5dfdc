// Base of every node that holds nested device chains (a chain slot, layers, selectors, drum pads, the
// multi-output container of a plug-in): the ports all of them share, inport and outport 0 stereo audio and
// 1 notes, and the wake-up of the device whose contents hold the container. Built on the object-manager
// thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"

namespace mvr::core {

class alignas(64) NestedDeviceChainContainerNode : public ComponentNodeWithChildren {
public:
    explicit NestedDeviceChainContainerNode(EngineObject const* container) : ComponentNodeWithChildren(container) {}

    unsigned int getNumInPorts() const override { return 2; }
    unsigned int getNumOutPorts() const override { return 2; }
    // 0 stereo audio, 1 notes, others none (29): the port types of a nested chain.
    engine::PortType getInPortType(unsigned int index) const override;
    engine::PortType getOutPortType(unsigned int index) const override;
    virtual bool hasAudioOutport() const { return true; }
    virtual bool hasNoteOutport() const { return true; }

    // Wakes the contents (a root generic module node) of the device that holds this container; under any
    // other parent, or none, nothing happens.
    void wakeUpParentDevice();

    // A container without child lists of its own keeps nothing for them.
    void doAddChildNode(unsigned int, EngineObjectNode*, size_t) override {}
    void doRemoveChildNode(unsigned int, EngineObjectNode*, size_t) override {}
    void doClearChildNodes(unsigned int) override {}
};

} // namespace mvr::core
