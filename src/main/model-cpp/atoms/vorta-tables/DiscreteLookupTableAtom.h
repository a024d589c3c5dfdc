// The discrete lookup table: its processor holds the table but computes nothing yet. Object-manager thread.
#pragma once

#include "model-gen/mavro_common_atoms/DiscreteLookupTableAtomBase.h"

namespace mvr::common_atoms {

class DiscreteLookupTableAtom : public DiscreteLookupTableAtomBase {
public:
    DiscreteLookupTableAtom() = default;
    ~DiscreteLookupTableAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
