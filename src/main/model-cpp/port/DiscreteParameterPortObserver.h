/*
 * Declares the observer of discrete parameter ports, which differs from the other kinds only in
 * its node.
 */
#pragma once

#include "model-gen/mavro_core/DiscreteParameterPortObserverBase.h"

namespace mvr::core {

class DiscreteParameterPortObserver : public DiscreteParameterPortObserverBase {
public:
    DiscreteParameterPortObserver() = default;
    ~DiscreteParameterPortObserver() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
