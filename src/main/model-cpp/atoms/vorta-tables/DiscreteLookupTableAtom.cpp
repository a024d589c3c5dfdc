/*
 * Ties the discrete lookup table to DiscreteLookupTableAtomProcessor through the processor creator
 * it returns; the destructor is merely defaulted out of line.
 */
#include "src/main/model-cpp/atoms/vorta-tables/DiscreteLookupTableAtom.h"

#include "src/main/model-cpp/atoms/vorta-tables/LookupTableAtomProcessors.h"

namespace mvr::common_atoms {

DiscreteLookupTableAtom::~DiscreteLookupTableAtom() = default;

engine::ProcessorCreator DiscreteLookupTableAtom::getProcessorCreator() const {
    return engine::processorCreator<DiscreteLookupTableAtomProcessor>();
}

} // namespace mvr::common_atoms
