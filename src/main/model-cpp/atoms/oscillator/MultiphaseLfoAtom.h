// A control-rate LFO with two bipolar outputs; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MultiphaseLfoAtomBase.h"

namespace mvr::common_atoms {

class MultiphaseLfoAtom : public MultiphaseLfoAtomBase {
public:
    MultiphaseLfoAtom() = default;
    ~MultiphaseLfoAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
