// A modulation source that the user may name; it behaves as its parent in the engine.
#pragma once

#include "model-gen/mavro_common_atoms/NameableModulationSourceAtomBase.h"

namespace mvr::common_atoms {

class NameableModulationSourceAtom : public NameableModulationSourceAtomBase {
public:
    NameableModulationSourceAtom() = default;
    ~NameableModulationSourceAtom() override;
};

} // namespace mvr::common_atoms
