// The node of a device output collector: an atom node that owns the node of the collector's sum atom
// (built with it, initialised after it, deleted with it). Built on the object-manager thread; audio
// thread afterwards.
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
    EngineObjectNode* getSumAtomNode() const { return mSumAtomNode.get(); }

private:
    std::unique_ptr<EngineObjectNode> mSumAtomNode;
};

} // namespace mvr::core
