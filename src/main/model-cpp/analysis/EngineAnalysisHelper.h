// The switch with which the application turns the engine's work for one readout on and off
// ("should_be_updated_by_engine"); owned by the object whose readout it is. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/EngineAnalysisHelperBase.h"

namespace mvr::core {

class EngineAnalysisHelper : public EngineAnalysisHelperBase {
public:
    // Model to node: 0 whether the application watches the readout (bool).
    static constexpr unsigned int SET_SHOULD_BE_UPDATED = 0;

    EngineAnalysisHelper() = default;
    ~EngineAnalysisHelper() override;

    void doSetShouldBeUpdatedByEngine(bool updated) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
