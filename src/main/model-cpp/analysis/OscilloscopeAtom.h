// An oscilloscope of two signals. "is_frozen" goes to the node; the two domains are the application's
// display settings and only stored. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/OscilloscopeAtomBase.h"

namespace mvr::core {

class OscilloscopeAtom : public OscilloscopeAtomBase {
public:
    OscilloscopeAtom() = default;
    ~OscilloscopeAtom() override;

    // Sent also when unchanged (message 3); dropped without a node.
    void doSetIsFrozen(bool isFrozen) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
