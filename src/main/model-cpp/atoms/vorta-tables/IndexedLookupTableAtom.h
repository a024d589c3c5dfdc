// The indexed lookup table: an integer row index in, one constant output per column. Object-manager thread.
#pragma once

#include "model-gen/mavro_common_atoms/IndexedLookupTableAtomBase.h"

namespace mvr::common_atoms {

class IndexedLookupTableAtom : public IndexedLookupTableAtomBase {
public:
    IndexedLookupTableAtom() = default;
    ~IndexedLookupTableAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
