/*
 * Copies the atom's delay and watched flag at construction, then follows changes by message. The
 * delay comes straight from the atom; the flag goes to the embedded helper node, which stores it
 * and forwards it here as message 0. A change of the flag also sets the sleep flag and has the
 * node configured anew.
 */
#include "src/main/model-cpp/analysis/AnalysisAtomNode.h"

#include "model-gen/mavro_core/AnalysisAtomBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/EngineAnalysisHelper.h"
#include "src/main/model-cpp/analysis/EngineAnalysisHelperNode.h"

#include <memory>

namespace mvr::core {

AnalysisAtomNode::AnalysisAtomNode(EngineObject const* atom) : ComponentNode(atom) {
    auto const* analysis = dynamic_cast<AnalysisAtomBase const*>(atom);
    if (analysis == nullptr)
        return;
    mDelayRelativeToInput = analysis->getAbsoluteDelayRelativeToInput();
    auto* helper = dynamic_cast<EngineAnalysisHelper*>(analysis->getEngineAnalysisHelper());
    if (helper == nullptr)
        return;
    mUpdatedByEngine = helper->getShouldBeUpdatedByEngine();
    setPreventsSleeping(mUpdatedByEngine);
    // Built in place: the helper's node goes with this one, and the helper then forgets it instead of
    // keeping a pointer to a deleted node.
    // A node of another kind is deleted here rather than leaked.
    std::unique_ptr<EngineObjectNode> made(helper->doCreateNode());
    auto* node = dynamic_cast<EngineAnalysisHelperNode*>(made.get());
    if (node == nullptr)
        return;
    // Ownership moves to mHelper only once the cast has succeeded; on the early return above, made
    // still deletes the node.
    made.release();
    mHelper.reset(node);
    EngineObject::assignNodeCreatedInPlace(helper, mHelper.get());
    mHelper->setParentProcessable(this);
    mHelper->setForwardMessage(SET_UPDATED_BY_ENGINE);
}

AnalysisAtomNode::~AnalysisAtomNode() = default;

void AnalysisAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Both messages handled here read argument 0, so one without arguments goes to the base,
    // whatever its number.
    if (arguments == nullptr || arguments->getCount() < 1) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    switch (message) {
    case SET_UPDATED_BY_ENGINE:
        setUpdatedByEngine(arguments->getBool(0));
        break;
    case SET_DELAY_RELATIVE_TO_INPUT:
        mDelayRelativeToInput = arguments->getInt(0);
        break;
    default:
        ComponentNode::onMessage(message, arguments);
    }
}

void AnalysisAtomNode::setUpdatedByEngine(bool updated) {
    mUpdatedByEngine = updated;
    setPreventsSleeping(updated);
    // Comes last, so that the new flag is already in place when the process function is chosen
    // again.
    reconfigureAndNotifyParent();
}

} // namespace mvr::core
