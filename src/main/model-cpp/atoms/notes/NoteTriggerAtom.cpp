#include "src/main/model-cpp/atoms/NoteTriggerAtom.h"

#include "src/main/model-cpp/atoms/NoteTriggerAtomProcessor.h"

namespace mvr::common_atoms {

NoteTriggerAtom::~NoteTriggerAtom() = default;

engine::ProcessorCreator NoteTriggerAtom::getProcessorCreator() const {
    return engine::processorCreator<NoteTriggerAtomProcessor>();
}

} // namespace mvr::common_atoms
