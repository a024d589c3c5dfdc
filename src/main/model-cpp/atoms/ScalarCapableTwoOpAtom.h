// The base of the two-input atoms whose second input may be a single value instead of a signal; it
// adds nothing to its generated members. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ScalarCapableTwoOpAtomBase.h"

namespace mvr::common_atoms {

class ScalarCapableTwoOpAtom : public ScalarCapableTwoOpAtomBase {
public:
    ScalarCapableTwoOpAtom() = default;
    ~ScalarCapableTwoOpAtom() override;
};

} // namespace mvr::common_atoms
