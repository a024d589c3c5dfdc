// The node of a device output collector: an atom node that owns the node of the collector's sum atom
// (built with it, initialised after it, deleted with it) and offers the sum's output as its own. A
// collector whose sum atom was not set when the node was built (an early or malformed request) gets a
// node without one, whose output is silence. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/AbstractAtomNode.h"

#include <memory>

namespace mvr::core {

class DeviceOutputCollectorAtom;

class alignas(64) DeviceOutputCollectorAtomNode final : public AbstractAtomNode {
public:
    explicit DeviceOutputCollectorAtomNode(DeviceOutputCollectorAtom const* atom);
    ~DeviceOutputCollectorAtomNode() override;

    void init() override;
    void afterInit() override;
    // The sum atom node's outport, or the shared silent outport of the collector's width.
    engine::Outport* getOutport(unsigned int port) override;
    EngineObjectNode* getSumAtomNode() const { return mSumAtomNode.get(); }

private:
    std::unique_ptr<EngineObjectNode> mSumAtomNode;
    engine::Outport* mSilence = nullptr;
};

} // namespace mvr::core
