// An analog-style ADSR envelope: the engine's own processor; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/AnalogAdsrAtomBase.h"

namespace mvr::common_atoms {

class AnalogAdsrAtom : public AnalogAdsrAtomBase {
public:
    AnalogAdsrAtom() = default;
    ~AnalogAdsrAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
