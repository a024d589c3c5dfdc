/*
 * Connects an analysis atom to the shared-memory record its readout goes to. Construction copies
 * the delay and the update flag from the atom and its helper and takes ownership of the helper's
 * node; later changes arrive as messages, and a change of the update flag also reconfigures the
 * node.
 */
#include "src/main/model-cpp/atoms/SharedMemoryAnalysisAtomNode.h"

#include "model-gen/mavro_core/AnalysisAtomBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/atoms/EngineSharedMemoryHelperNode.h"

namespace mvr::core {

SharedMemoryAnalysisAtomNode::SharedMemoryAnalysisAtomNode(EngineObject const* atom) : ComponentNode(atom) {
    auto const* analysis = dynamic_cast<AnalysisAtomBase const*>(atom);
    // Another kind of atom leaves the defaults: no helper node, delay 0, not updated by the
    // engine.
    if (analysis == nullptr)
        return;
    mDelayRelativeToInput = analysis->getAbsoluteDelayRelativeToInput();
    auto* helper = dynamic_cast<EngineSharedMemoryHelper*>(analysis->getEngineAnalysisHelper());
    if (helper == nullptr)
        return;
    mUpdatedByEngine = helper->getShouldBeUpdatedByEngine();
    mHelper.reset(dynamic_cast<EngineSharedMemoryHelperNode*>(helper->createEngineObjectNode()));
    if (mHelper != nullptr) {
        // The helper's node is given this node as its parent and the message number 0, the one
        // onMessage handles as the update flag.
        mHelper->setParentProcessable(this);
        mHelper->setForwardMessage(SET_UPDATED_BY_ENGINE);
    }
}

SharedMemoryAnalysisAtomNode::~SharedMemoryAnalysisAtomNode() = default;

void SharedMemoryAnalysisAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Both messages handled below read slot 0, so calls without a first argument go to the base
    // class.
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

void SharedMemoryAnalysisAtomNode::setUpdatedByEngine(bool updated) {
    // Stored before reconfiguring, so that code which asks isUpdatedByEngine during the
    // reconfiguration gets the new answer.
    mUpdatedByEngine = updated;
    reconfigureAndNotifyParent();
}

void* SharedMemoryAnalysisAtomNode::getRecord(uint64_t bytes) const {
    // An attached record is returned whatever the size asked for; the byte count goes to the
    // helper's node alone.
    if (mSharedMemory != nullptr)
        return mSharedMemory;
    return mHelper != nullptr ? mHelper->getAddress(bytes) : nullptr;
}

} // namespace mvr::core
