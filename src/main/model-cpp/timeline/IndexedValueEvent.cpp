/*
 * Translates an item id into a list position on the model side and sends the node that position,
 * so the node needs no id lookup of its own.
 */
#include "src/main/model-cpp/timeline/IndexedValueEvent.h"

#include "model-gen/mavro_core/AutomationTimelineBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtom.h"
#include "src/main/model-cpp/timeline/IndexedValueEventNode.h"

namespace mvr::core {

void IndexedValueEvent::doSetValue(int32_t id) {
    IndexedValueEventBase::doSetValue(id);
    // Runs after the base class has stored the id, because the position is worked out from
    // getValue(). An id without a match is sent as -1.
    sendMessage(IndexedValueEventNode::SET_INDEX, engine::Arguments::createWithInt(getIndexForId(getValue())));
}

// The event's timeline, then the automation timeline that holds it, then its value atom.
int32_t IndexedValueEvent::getIndexForId(int32_t id) const {
    pindra::core::ModelObject const* timeline = getParent();
    auto const* automation = timeline ? dynamic_cast<AutomationTimelineBase const*>(timeline->getParent()) : nullptr;
    auto const* atom = automation ? dynamic_cast<IndexedValueAtom const*>(automation->getValueAtom()) : nullptr;
    return atom ? atom->getItemIndexWithId(id) : -1;
}

EngineObjectNode* IndexedValueEvent::doCreateNode() {
    return new IndexedValueEventNode(this);
}

} // namespace mvr::core
