// Splits a multichannel signal into mono signals; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/DeinterleaveAtomBase.h"

namespace mvr::common_atoms {

class DeinterleaveAtom : public DeinterleaveAtomBase {
public:
    DeinterleaveAtom() = default;
    ~DeinterleaveAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
