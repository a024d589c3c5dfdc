/*
 * Holds the clip node that the launcher's slot queries read: taken from the model at building,
 * replaced by message afterwards.
 */
#include "src/main/model-cpp/matrix/MatrixSlotNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/matrix/MatrixSlot.h"
#include "src/main/model-cpp/timeline/NoteClipEvent.h"
#include "src/main/model-cpp/timeline/NoteClipEventNode.h"

namespace mvr::core {

MatrixSlotNode::MatrixSlotNode(MatrixSlot const* slot) : EngineObjectNode(slot) {}

// Object-manager thread, while the node is built.
void MatrixSlotNode::init() {
    auto const* slot = static_cast<MatrixSlot const*>(getModelObject());
    if (NoteClipEvent* clip = slot ? slot->getClip() : nullptr)
        mClip = dynamic_cast<NoteClipEventNode*>(clip->createEngineObjectNodeHierarchy());
}

// Audio thread.
void MatrixSlotNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A message without arguments keeps the present clip; emptying the slot takes an argument that
    // holds a null node.
    if (message != SET_CLIP || arguments == nullptr || arguments->getCount() < 1)
        return;
    // A node of another type also leaves the slot empty.
    mClip = dynamic_cast<NoteClipEventNode*>(arguments->doGetNodePointer(0));
}

} // namespace mvr::core
