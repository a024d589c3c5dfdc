/*
 * Ties the indexed lookup table to IndexedLookupTableAtomProcessor through the processor creator
 * it returns; the destructor is merely defaulted out of line.
 */
#include "src/main/model-cpp/atoms/vorta-tables/IndexedLookupTableAtom.h"

#include "src/main/model-cpp/atoms/vorta-tables/LookupTableAtomProcessors.h"

namespace mvr::common_atoms {

IndexedLookupTableAtom::~IndexedLookupTableAtom() = default;

engine::ProcessorCreator IndexedLookupTableAtom::getProcessorCreator() const {
    return engine::processorCreator<IndexedLookupTableAtomProcessor>();
}

} // namespace mvr::common_atoms
