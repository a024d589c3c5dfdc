/*
 * Connects the nested allpass atom to NestedAllpassFilterAtomProcessor through a creator and does
 * no signal work itself.
 */
#include "src/main/model-cpp/filter/NestedAllpassFilterAtom.h"

#include "src/main/model-cpp/filter/AllpassFilterAtomProcessors.h"

namespace mvr::common_atoms {

NestedAllpassFilterAtom::~NestedAllpassFilterAtom() = default;

engine::ProcessorCreator NestedAllpassFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<NestedAllpassFilterAtomProcessor>();
}

} // namespace mvr::common_atoms
