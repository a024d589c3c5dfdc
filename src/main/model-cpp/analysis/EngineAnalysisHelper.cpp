/*
 * Stores the switch in the model and tells the node, if there is one, with message 0. Without a
 * node nothing is sent, because a node made later copies the stored value in its constructor.
 */
#include "src/main/model-cpp/analysis/EngineAnalysisHelper.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/EngineAnalysisHelperNode.h"

namespace mvr::core {

EngineAnalysisHelper::~EngineAnalysisHelper() = default;

void EngineAnalysisHelper::doSetShouldBeUpdatedByEngine(bool updated) {
    EngineAnalysisHelperBase::doSetShouldBeUpdatedByEngine(updated);
    if (hasNode())
        sendMessage(SET_SHOULD_BE_UPDATED, engine::Arguments::createWithBool(updated));
}

EngineObjectNode* EngineAnalysisHelper::doCreateNode() {
    return new EngineAnalysisHelperNode(this);
}

} // namespace mvr::core
