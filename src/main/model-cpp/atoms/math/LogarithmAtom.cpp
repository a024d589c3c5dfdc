/*
 * Binds the atom to LogarithmProcessor from the shared arithmetic processors and adds no behaviour
 * beyond that.
 */
#include "src/main/model-cpp/atoms/math/LogarithmAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

LogarithmAtom::~LogarithmAtom() = default;

engine::ProcessorCreator LogarithmAtom::getProcessorCreator() const {
    return engine::processorCreator<LogarithmProcessor>();
}

} // namespace mvr::common_atoms
