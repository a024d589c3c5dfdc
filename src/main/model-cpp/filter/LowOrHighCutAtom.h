// The common base of the low-cut and high-cut atoms: it carries the pole count and sends it to the running
// processors (message 0, also when unchanged); the subclasses name their processors. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_common_atoms/LowOrHighCutAtomBase.h"

namespace mvr::common_atoms {

class LowOrHighCutAtom : public LowOrHighCutAtomBase {
public:
    static constexpr unsigned int MESSAGE_POLE_COUNT = 0;

    LowOrHighCutAtom() = default;
    ~LowOrHighCutAtom() override;

    void doSetPoleCount(int32_t poleCount) override;
};

} // namespace mvr::common_atoms
