/*
 * Stores the toggle and then fires, whichever value was set.
 */
#include "src/main/model-cpp/atoms/TriggerAtom.h"

namespace mvr::core {

void TriggerAtom::doSetTriggerToggle(bool triggerToggle) {
    TriggerAtomBase::doSetTriggerToggle(triggerToggle);
    sendMessage(FIRE, nullptr);
}

} // namespace mvr::core
