// A decimal value atom whose panel can show it bipolar; the flag is stored only and never reaches
// the node.
#pragma once

#include "model-gen/mavro_common_atoms/BipolarToggleableDecimalValueAtomBase.h"

namespace mvr::common_atoms {

class BipolarToggleableDecimalValueAtom : public BipolarToggleableDecimalValueAtomBase {
public:
    BipolarToggleableDecimalValueAtom() = default;
    ~BipolarToggleableDecimalValueAtom() override;
};

} // namespace mvr::common_atoms
