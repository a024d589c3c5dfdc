// A port observer: the application watches one output port of an engine object through a readout in
// shared memory that the observer's node writes after every chunk. The kinds add only their nodes.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PortObserverBase.h"

namespace mvr::core {

class PortObserver : public PortObserverBase {
public:
    PortObserver() = default;
    ~PortObserver() override;
};

} // namespace mvr::core
