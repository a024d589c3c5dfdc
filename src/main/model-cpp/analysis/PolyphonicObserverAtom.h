// A polyphonic observer: an atom without processors whose node publishes up to three values per active
// voice. "dimensions" is read when the node is made; a later change is only stored. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/PolyphonicObserverAtomBase.h"

namespace mvr::core {

class PolyphonicObserverAtom : public PolyphonicObserverAtomBase {
public:
    PolyphonicObserverAtom() = default;
    ~PolyphonicObserverAtom() override;

    // No processors of its own.
    engine::ProcessorCreator getProcessorCreator() const override { return engine::ProcessorCreator(); }
    bool shouldCreateProcessors() const override { return false; }
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
