// The bitwise complement of a boolean signal; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/NotAtomBase.h"

namespace mvr::common_atoms {

class NotAtom : public NotAtomBase {
public:
    NotAtom() = default;
    ~NotAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
