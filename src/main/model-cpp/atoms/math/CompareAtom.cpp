/*
 * Supplies CompareProcessor and forwards each comparison that is set to the processors as its id.
 */
#include "src/main/model-cpp/atoms/math/CompareAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

CompareAtom::~CompareAtom() = default;

engine::ProcessorCreator CompareAtom::getProcessorCreator() const {
    return engine::processorCreator<CompareProcessor>();
}

void CompareAtom::doSetComparison(Comparison* comparison) {
    CompareAtomBase::doSetComparison(comparison);
    // A null comparison still reaches the base, but it has no id to send, so no message goes out.
    if (comparison != nullptr)
        sendMessage(COMPARISON_MESSAGE, engine::Arguments::createWithInt(int(comparison->getId())));
}

} // namespace mvr::common_atoms
