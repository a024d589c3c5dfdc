// A VU meter: its node measures its input's level into shared memory. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/VuMeterAtomBase.h"

namespace mvr::core {

class VuMeterAtom : public VuMeterAtomBase {
public:
    VuMeterAtom() = default;
    ~VuMeterAtom() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
