// A value light whose resting value is unity gain. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/GainChangeMeterAtomBase.h"

namespace mvr::core {

class GainChangeMeterAtom : public GainChangeMeterAtomBase {
public:
    GainChangeMeterAtom() = default;
    ~GainChangeMeterAtom() override;

    float getResetValue() const override { return 1.0f; }
};

} // namespace mvr::core
