// A length in beats as seconds at the chunk's tempo; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/BeattimeToTimeAtomBase.h"

namespace mvr::common_atoms {

class BeattimeToTimeAtom : public BeattimeToTimeAtomBase {
public:
    BeattimeToTimeAtom() = default;
    ~BeattimeToTimeAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
