// A lightweight oscilloscope of one to four signals. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/LightweightOscilloscopeAtomBase.h"

namespace mvr::core {

class LightweightOscilloscopeAtom : public LightweightOscilloscopeAtomBase {
public:
    LightweightOscilloscopeAtom() = default;
    ~LightweightOscilloscopeAtom() override;

    // Sent also when unchanged (message 2); dropped without a node.
    void doSetSignalsCount(int32_t signalsCount) override;
    EngineObjectNode* doCreateNode() override;
    // The node's ring, sized for the new block, goes to it with message 3.
    void afterHelperAddressChanged() override;
};

} // namespace mvr::core
