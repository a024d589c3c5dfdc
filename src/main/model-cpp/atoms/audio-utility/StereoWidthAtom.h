// Narrows or widens a stereo signal; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/StereoWidthAtomBase.h"

namespace mvr::common_atoms {

class StereoWidthAtom : public StereoWidthAtomBase {
public:
    StereoWidthAtom() = default;
    ~StereoWidthAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
