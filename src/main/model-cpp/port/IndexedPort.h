// Indexed value ports: engine port type 24, a discrete parameter of the item's position, as
// integer ports. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/IndexedPortBase.h"

namespace mvr::core {

class IndexedPort : public IndexedPortBase {
public:
    IndexedPort() = default;
    ~IndexedPort() override;

    engine::PortType getEnginePort() const override { return 24; }
};

} // namespace mvr::core
