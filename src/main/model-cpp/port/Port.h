// The hand-written half of every model port: the engine port type the port stands for, which the
// components read when they build their nodes and the root module when it wires them. Object-manager
// thread only; reads nothing but the port's own members.
#pragma once

#include "model-gen/mavro_core/PortBase.h"
#include "src/main/cpp/port/PortType.h"

namespace mvr::core {

class Port : public PortBase {
public:
    // A kind that names no engine port.
    static constexpr engine::PortType NO_ENGINE_PORT = 29;

    Port() = default;
    ~Port() override;

    virtual engine::PortType getEnginePort() const { return NO_ENGINE_PORT; }
};

} // namespace mvr::core
