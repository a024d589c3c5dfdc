/*
 * Declares the observer of event ports, which adds only its choice of node.
 */
#pragma once

#include "model-gen/mavro_core/EventPortObserverBase.h"

namespace mvr::core {

class EventPortObserver : public EventPortObserverBase {
public:
    EventPortObserver() = default;
    ~EventPortObserver() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
