// Gathers what is sent to one device output through a sum atom of its own. It makes no processors; its
// node is an atom node that holds the sum atom's node as a member and deletes it with itself.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceOutputCollectorAtomBase.h"

namespace mvr::core {

class DeviceOutputCollectorAtom : public DeviceOutputCollectorAtomBase {
public:
    DeviceOutputCollectorAtom() = default;
    ~DeviceOutputCollectorAtom() override;

    bool shouldCreateProcessors() const override { return false; }
    engine::ProcessorCreator getProcessorCreator() const override { return engine::ProcessorCreator(); }
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
