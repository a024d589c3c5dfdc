/*
 * Stores the input's delay in the model, then sends it to the node if there is one; a node built
 * later reads the stored value itself.
 */
#include "src/main/model-cpp/analysis/AnalysisAtom.h"

#include "src/main/cpp/core/Arguments.h"

namespace mvr::core {

AnalysisAtom::~AnalysisAtom() = default;

void AnalysisAtom::doSetAbsoluteDelayRelativeToInput(int32_t delay) {
    AnalysisAtomBase::doSetAbsoluteDelayRelativeToInput(delay);
    if (hasNode())
        sendMessage(SET_DELAY_RELATIVE_TO_INPUT, engine::Arguments::createWithInt(delay));
}

} // namespace mvr::core
