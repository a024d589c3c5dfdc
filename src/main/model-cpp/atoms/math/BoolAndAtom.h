// The engine's boolean "a&b" of two boolean inputs; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/BoolAndAtomBase.h"

namespace mvr::common_atoms {

class BoolAndAtom : public BoolAndAtomBase {
public:
    BoolAndAtom() = default;
    ~BoolAndAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
