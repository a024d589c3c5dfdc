// The node of a launcher slot: the node of the clip the slot holds, or none. Its parent is the column's
// node, whose parent is the track's node. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

namespace mvr::core {

class MatrixSlot;
class NoteClipEventNode;

class MatrixSlotNode : public EngineObjectNode {
public:
    static constexpr unsigned int SET_CLIP = 0;

    explicit MatrixSlotNode(MatrixSlot const* slot);
    ~MatrixSlotNode() override = default;

    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    EngineObjectNode* doGetParent() const override { return mParent; }
    void afterAddedToParent(EngineObjectNode* parent) override { mParent = parent; }
    void beforeRemovedFromParent(EngineObjectNode*) override { mParent = nullptr; }

    NoteClipEventNode* getClip() const { return mClip; }
    // The track's node: the parent of the column's node.
    EngineObjectNode* getTrack() const { return mParent ? mParent->getParent() : nullptr; }

private:
    NoteClipEventNode* mClip = nullptr;
    EngineObjectNode* mParent = nullptr;
};

} // namespace mvr::core
