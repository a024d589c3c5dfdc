#include "src/main/model-cpp/filter/LowOrHighCutAtom.h"

#include "src/main/cpp/core/Arguments.h"

namespace mvr::common_atoms {

LowOrHighCutAtom::~LowOrHighCutAtom() = default;

void LowOrHighCutAtom::doSetPoleCount(int32_t poleCount) {
    LowOrHighCutAtomBase::doSetPoleCount(poleCount);
    // The stored count: one outside 1 to 4 is refused by the store, and the processors keep the model's.
    sendMessage(MESSAGE_POLE_COUNT, engine::Arguments::createWithInt(getPoleCount()));
}

} // namespace mvr::common_atoms
