// Publishes the power of spectra that arrive as events. "fft_order" is read when the node is made; a later
// change is only stored. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SpectrumReadoutComponentBase.h"

namespace mvr::core {

class SpectrumReadoutComponent : public SpectrumReadoutComponentBase {
public:
    SpectrumReadoutComponent() = default;
    ~SpectrumReadoutComponent() override;

    // The order the node computes with: the own one, or for "parent" the enclosing module's effective one
    // (10 without a module).
    int getEffectiveFftOrder() const;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
