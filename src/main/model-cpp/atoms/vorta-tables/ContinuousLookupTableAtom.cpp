#include "src/main/model-cpp/atoms/vorta-tables/ContinuousLookupTableAtom.h"

#include "src/main/model-cpp/atoms/vorta-tables/LookupTableAtomProcessors.h"

namespace mvr::common_atoms {

ContinuousLookupTableAtom::~ContinuousLookupTableAtom() = default;

engine::ProcessorCreator ContinuousLookupTableAtom::getProcessorCreator() const {
    return engine::processorCreator<ContinuousLookupTableAtomProcessor>();
}

} // namespace mvr::common_atoms
