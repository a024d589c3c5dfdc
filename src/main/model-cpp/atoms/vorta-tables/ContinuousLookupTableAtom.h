// The continuous lookup table: its processor holds the table but computes nothing yet. Object-manager thread.
#pragma once

#include "model-gen/mavro_common_atoms/ContinuousLookupTableAtomBase.h"

namespace mvr::common_atoms {

class ContinuousLookupTableAtom : public ContinuousLookupTableAtomBase {
public:
    ContinuousLookupTableAtom() = default;
    ~ContinuousLookupTableAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
