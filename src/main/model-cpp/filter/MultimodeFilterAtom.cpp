/*
 * Connects the multimode filter atom to engine::MultimodeFilterProcessor through a creator and
 * does no signal work itself.
 */
#include "src/main/model-cpp/filter/MultimodeFilterAtom.h"

#include "src/main/cpp/processor/MultimodeFilterProcessor.h"

namespace mvr::common_atoms {

MultimodeFilterAtom::~MultimodeFilterAtom() = default;

engine::ProcessorCreator MultimodeFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::MultimodeFilterProcessor>();
}

} // namespace mvr::common_atoms
