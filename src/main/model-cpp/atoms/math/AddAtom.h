// Adds its second input to its first; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/AddAtomBase.h"

namespace mvr::common_atoms {

class AddAtom : public AddAtomBase {
public:
    AddAtom() = default;
    ~AddAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
