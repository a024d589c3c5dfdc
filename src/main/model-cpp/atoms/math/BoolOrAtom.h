// The engine's boolean "a|b" of two boolean inputs; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/BoolOrAtomBase.h"

namespace mvr::common_atoms {

class BoolOrAtom : public BoolOrAtomBase {
public:
    BoolOrAtom() = default;
    ~BoolOrAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
