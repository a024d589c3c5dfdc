/*
 * Creates the node that reads a discrete port's current value, passing it the observer to take
 * settings from.
 */
#include "src/main/model-cpp/port/DiscreteParameterPortObserver.h"

#include "src/main/model-cpp/port/PortObserverNodes.h"

namespace mvr::core {

DiscreteParameterPortObserver::~DiscreteParameterPortObserver() = default;

EngineObjectNode* DiscreteParameterPortObserver::doCreateNode() {
    return new DiscreteParameterPortObserverNode(this);
}

} // namespace mvr::core
