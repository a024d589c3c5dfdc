// Pans a mono signal into stereo; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/PanAtomBase.h"

namespace mvr::common_atoms {

class PanAtom : public PanAtomBase {
public:
    PanAtom() = default;
    ~PanAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
