// Gives a modular device the transport's state as signals, read "absolute_delay" samples late, with
// 64-bit position outputs when "use_double_precision_beattime" is set. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/TransportComponentBase.h"

namespace mvr::common_atoms {

class TransportComponent : public TransportComponentBase {
public:
    TransportComponent() = default;
    ~TransportComponent() override;

    mvr::core::EngineObjectNode* doCreateNode() override;
    // Each stores a different value, then sends it on every call: 0 (int32), 1 (bool).
    void doSetAbsoluteDelay(int32_t delay) override;
    // The outputs change type, so the module rewires them, with the converters planned for the new types.
    void doSetUseDoublePrecisionBeattime(bool useDoublePrecision) override;
    // The position outputs' type follows the model's precision; the node may not have applied it yet.
    engine::PortType getPlannedOutPortType(unsigned int index, mvr::core::ComponentNode const& node) const override;
};

} // namespace mvr::common_atoms
