// Its second input where the third is true, else its first; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/SelectAtomBase.h"

namespace mvr::common_atoms {

class SelectAtom : public SelectAtomBase {
public:
    SelectAtom() = default;
    ~SelectAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
