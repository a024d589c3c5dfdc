#include "src/main/model-cpp/atoms/GainDetectorAtom.h"

#include "src/main/model-cpp/atoms/DynamicsAtomProcessors.h"

namespace mvr::common_atoms {

GainDetectorAtom::~GainDetectorAtom() = default;

engine::ProcessorCreator GainDetectorAtom::getProcessorCreator() const {
    return engine::processorCreator<GainDetectorAtomProcessor>();
}

} // namespace mvr::common_atoms
