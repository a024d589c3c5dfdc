// The base of the atoms whose ports all have one type. Its own processor does nothing: every
// concrete subclass answers its own. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/IdenticalPortsAtomBase.h"

namespace mvr::common_atoms {

class IdenticalPortsAtom : public IdenticalPortsAtomBase {
public:
    IdenticalPortsAtom() = default;
    ~IdenticalPortsAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
