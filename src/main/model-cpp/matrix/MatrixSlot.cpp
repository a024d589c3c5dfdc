/*
 * Keeps a launcher slot's clip in the model and its node in step.
 */
#include "src/main/model-cpp/matrix/MatrixSlot.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/matrix/MatrixSlotNode.h"
#include "src/main/model-cpp/timeline/NoteClipEvent.h"

namespace mvr::core {

void MatrixSlot::doSetClip(NoteClipEvent* clip) {
    if (clip == getClip())
        return;
    MatrixSlotBase::doSetClip(clip);
    // Without a node no message is needed: MatrixSlotNode::init reads the clip from the model when
    // the node is built.
    if (!hasNode())
        return;
    EngineObjectNode* clipNode = clip ? clip->createEngineObjectNodeHierarchy() : nullptr;
    sendMessage(MatrixSlotNode::SET_CLIP, engine::Arguments::createWithNodePointer(clipNode));
}

EngineObjectNode* MatrixSlot::doCreateNode() {
    return new MatrixSlotNode(this);
}

} // namespace mvr::core
