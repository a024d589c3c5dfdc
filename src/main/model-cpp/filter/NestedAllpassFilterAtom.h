// An allpass whose delay path holds a second allpass; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/NestedAllpassFilterAtomBase.h"

namespace mvr::common_atoms {

class NestedAllpassFilterAtom : public NestedAllpassFilterAtomBase {
public:
    NestedAllpassFilterAtom() = default;
    ~NestedAllpassFilterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
