/*
 * Gives the engine a creator for a ports-only processor, so the atom takes part without computing.
 */
#include "src/main/model-cpp/component/SharedResourceAtom.h"

namespace mvr::core {

SharedResourceAtom::~SharedResourceAtom() = default;

engine::ProcessorCreator SharedResourceAtom::getProcessorCreator() const {
    return engine::processorCreator<SharedResourceAtomProcessor>();
}

} // namespace mvr::core
