// The abstract base of the indicator lights. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/LedAtomBase.h"

namespace mvr::core {

class LedAtom : public LedAtomBase {
public:
    LedAtom() = default;
    ~LedAtom() override;
};

} // namespace mvr::core
