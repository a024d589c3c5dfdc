// A switch parameter. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/BooleanValueAtomBase.h"

namespace mvr::core {

class BooleanValueAtom : public BooleanValueAtomBase {
public:
    BooleanValueAtom() = default;
    ~BooleanValueAtom() override = default;

    // Stored when different; message 2 either way.
    void doSetValue(bool value) override;
    EngineObjectNode* doCreateNode() override;
    // Whether the value follows small modulation: asked once, when the node is built. False here.
    virtual bool followsSmallModulation() const { return false; }
};

} // namespace mvr::core
