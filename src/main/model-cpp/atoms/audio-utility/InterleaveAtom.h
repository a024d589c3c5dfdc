// Weaves mono signals into one multichannel signal; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/InterleaveAtomBase.h"

namespace mvr::common_atoms {

class InterleaveAtom : public InterleaveAtomBase {
public:
    InterleaveAtom() = default;
    ~InterleaveAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
