// The inverse FFT atom: turns spectrum events back into a signal. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/IfftAtomBase.h"

namespace mvr::common_atoms {

class IfftAtom : public IfftAtomBase {
public:
    IfftAtom() = default;
    ~IfftAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
