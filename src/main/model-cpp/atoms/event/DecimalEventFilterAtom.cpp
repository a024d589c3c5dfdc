/*
 * Connects the decimal event filter atom to the engine by returning a creator for
 * DecimalEventFilterAtomProcessor, which does the work.
 */
#include "src/main/model-cpp/atoms/event/DecimalEventFilterAtom.h"

#include "src/main/model-cpp/atoms/event/EventAtomProcessors.h"

namespace mvr::common_atoms {

DecimalEventFilterAtom::~DecimalEventFilterAtom() = default;

engine::ProcessorCreator DecimalEventFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<DecimalEventFilterAtomProcessor>();
}

} // namespace mvr::common_atoms
