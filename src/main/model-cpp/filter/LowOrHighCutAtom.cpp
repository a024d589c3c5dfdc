#include "src/main/model-cpp/filter/LowOrHighCutAtom.h"

#include "src/main/cpp/core/Arguments.h"

namespace mvr::common_atoms {

LowOrHighCutAtom::~LowOrHighCutAtom() = default;

void LowOrHighCutAtom::doSetPoleCount(int32_t poleCount) {
    LowOrHighCutAtomBase::doSetPoleCount(poleCount);
    sendMessage(MESSAGE_POLE_COUNT, engine::Arguments::createWithInt(poleCount));
}

} // namespace mvr::common_atoms
