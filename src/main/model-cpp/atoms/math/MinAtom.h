// The smaller of its two inputs; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MinAtomBase.h"

namespace mvr::common_atoms {

class MinAtom : public MinAtomBase {
public:
    MinAtom() = default;
    ~MinAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
