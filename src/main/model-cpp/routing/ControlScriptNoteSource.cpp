/*
 * Creates the input's node with its latch, arpeggiator and LED parts, and passes later changes of
 * the include flag on by message.
 */
#include "src/main/model-cpp/routing/ControlScriptNoteSource.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/NoteLedAtom.h"
#include "src/main/model-cpp/midi/NoteLatchComponent.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"
#include "src/main/model-cpp/routing/NoteSourceArpeggiatorComponent.h"
#include "src/main/model-cpp/routing/PartNodes.h"

namespace mvr::core {

EngineObjectNode* ControlScriptNoteSource::doCreateNode() {
    auto* node = new ControlScriptNoteSourceNode(this, getControlSurfaceNoteInputId(), getIncludeInAllInputs());
    // Reused for both parts: each buildPartNode call reports ownership here, so the value must be
    // handed over before the next call.
    bool owned = false;
    EngineObjectNode* part = buildPartNode(getNoteLatch(), owned);
    node->setNoteLatchNode(part, owned);
    part = buildPartNode(getArpeggiator(), owned);
    node->setArpeggiatorNode(part, owned);
    node->buildNoteLedNode(getNoteLed());
    return node;
}

void ControlScriptNoteSource::doSetIncludeInAllInputs(bool include) {
    ControlScriptNoteSourceBase::doSetIncludeInAllInputs(include);
    // The node got its own copy at construction, so it has to be told.
    sendMessage(ControlScriptNoteSourceNode::SET_INCLUDE_IN_ALL_INPUTS, engine::Arguments::createWithBool(include));
}

} // namespace mvr::core
