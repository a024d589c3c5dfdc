/*
 * Keeps the watched flag and, when a forward number and a parent are set, hands the same arguments
 * on to the parent. The flag is stored first, so isObserved() already gives the new value while
 * the parent handles the message.
 */
#include "src/main/model-cpp/analysis/EngineAnalysisHelperNode.h"

#include "model-gen/mavro_core/EngineAnalysisHelperBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/EngineAnalysisHelper.h"

namespace mvr::core {

// With an object of another kind the flag stays false.
EngineAnalysisHelperNode::EngineAnalysisHelperNode(EngineObject const* helper) : EngineObjectNode(helper) {
    if (auto const* analysis = dynamic_cast<EngineAnalysisHelperBase const*>(helper))
        mObserved = analysis->getShouldBeUpdatedByEngine();
}

void EngineAnalysisHelperNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != EngineAnalysisHelper::SET_SHOULD_BE_UPDATED || arguments == nullptr || arguments->getCount() < 1)
        return;
    mObserved = arguments->getBool(0);
    if (mForwardMessage >= 0 && getParentProcessable() != nullptr)
        getParentProcessable()->onMessage(unsigned(mForwardMessage), arguments);
}

} // namespace mvr::core
