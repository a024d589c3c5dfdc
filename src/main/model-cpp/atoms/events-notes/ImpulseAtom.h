// A band-limited impulse per trigger event; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ImpulseAtomBase.h"

namespace mvr::common_atoms {

class ImpulseAtom : public ImpulseAtomBase {
public:
    ImpulseAtom() = default;
    ~ImpulseAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
