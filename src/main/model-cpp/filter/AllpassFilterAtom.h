// A Schroeder allpass with a delay and a coefficient from signals; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/AllpassFilterAtomBase.h"

namespace mvr::common_atoms {

class AllpassFilterAtom : public AllpassFilterAtomBase {
public:
    AllpassFilterAtom() = default;
    ~AllpassFilterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
