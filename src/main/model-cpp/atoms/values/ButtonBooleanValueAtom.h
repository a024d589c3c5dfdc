// A bool value atom that the panel shows as a button; it behaves as its parent in the engine.
#pragma once

#include "model-gen/mavro_common_atoms/ButtonBooleanValueAtomBase.h"

namespace mvr::common_atoms {

class ButtonBooleanValueAtom : public ButtonBooleanValueAtomBase {
public:
    ButtonBooleanValueAtom() = default;
    ~ButtonBooleanValueAtom() override;
};

} // namespace mvr::common_atoms
