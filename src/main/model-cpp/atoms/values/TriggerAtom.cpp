/*
 * Turns each write of the toggle into a FIRE message without arguments and names TriggerProcessor
 * as the class that receives it.
 */
#include "src/main/model-cpp/atoms/values/TriggerAtom.h"

#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/model-cpp/atoms/values/TriggerProcessor.h"

namespace mvr::core {

void TriggerAtom::doSetTriggerToggle(bool triggerToggle) {
    TriggerAtomBase::doSetTriggerToggle(triggerToggle);
    sendMessage(FIRE, nullptr);
}

engine::ProcessorCreator TriggerAtom::getProcessorCreator() const {
    return engine::processorCreator<TriggerProcessor>();
}

} // namespace mvr::core
