// A note observer: its node publishes which keys of its note input sound, when the listener hears them.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteObserverAtomBase.h"

namespace mvr::core {

class NoteObserverAtom : public NoteObserverAtomBase {
public:
    NoteObserverAtom() = default;
    ~NoteObserverAtom() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
