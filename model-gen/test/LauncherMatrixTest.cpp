// The launcher matrix: slot defaults, the slot and column nodes following clip changes and slot
// insertions, removals and clearing at the next chunk, and the track-node messages of queued actions.
#include "model-gen/mavro_core/InstrumentNoteClipEventClass.h"
#include "model-gen/mavro_core/LaunchClipFromBeatTimeQueuedMatrixActionClass.h"
#include "model-gen/mavro_core/LaunchClipQuantizedQueuedMatrixActionClass.h"
#include "model-gen/mavro_core/MatrixSlotClass.h"
#include "model-gen/mavro_core/MatrixTrackSlotsClass.h"
#include "model-gen/mavro_core/RecordIntoSlotQueuedMatrixActionClass.h"
#include "model-gen/mavro_core/StopTrackQueuedMatrixActionClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/matrix/LaunchClipFromBeatTimeQueuedMatrixAction.h"
#include "src/main/model-cpp/matrix/LaunchClipQuantizedQueuedMatrixAction.h"
#include "src/main/model-cpp/matrix/MatrixSlot.h"
#include "src/main/model-cpp/matrix/MatrixSlotNode.h"
#include "src/main/model-cpp/matrix/MatrixTrackSlots.h"
#include "src/main/model-cpp/matrix/MatrixTrackSlotsNode.h"
#include "src/main/model-cpp/matrix/RecordIntoSlotQueuedMatrixAction.h"
#include "src/main/model-cpp/matrix/StopTrackQueuedMatrixAction.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEvent.h"
#include "src/main/model-cpp/timeline/NoteClipEventNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using mvr::core::MatrixSlot;
using mvr::core::MatrixTrackSlots;
using mvr::core::QueuedMatrixAction;

// Builds columns, slots, clips and queued actions as model objects and compares them with their
// nodes. Column tests change the model inside change() and then check that the node tree has
// followed; action tests turn an action into a track-node message and check its number and
// arguments. Ownership runs through both: a node that no parent node will delete is handed to
// adopt(), and an object that must outlive its node goes to keep(). TearDown() deletes the adopted
// nodes while the objects still exist.
SmartPtr<MatrixSlot> newSlot() {
    return modeltest::withDefaults<MatrixSlot>(mvr::core::MatrixSlotClass::getInstance());
}

SmartPtr<mvr::core::InstrumentNoteClipEvent> newClip() {
    return make<mvr::core::InstrumentNoteClipEvent>(mvr::core::InstrumentNoteClipEventClass::getInstance());
}

// Without a running engine nobody retires the nodes: the fixtures delete them (a column's node deletes
// the slot nodes it still holds) before the objects go.
class OwningFixture : public componenttest::NodeChangeFixture {
protected:
    void TearDown() override {
        // Has to be done here and not left to the destructors. Members of a derived fixture, such
        // as the column and its slots, are destroyed before this vector, so the nodes would
        // otherwise go after their objects.
        owned.clear();
        NodeChangeFixture::TearDown();
    }
    template <typename T>
    SmartPtr<T> keep(SmartPtr<T> object) {
        // The extra reference keeps the object alive beyond the test's local pointer, until its
        // node has been deleted in TearDown().
        kept.emplace_back(object.get());
        return object;
    }
    // Takes ownership, so a node may be adopted once only, and not while a column node still holds
    // it, since that node deletes its children itself.
    void adopt(mvr::core::EngineObjectNode* node) { owned.emplace_back(node); }

    std::vector<SmartPtr<pindra::core::ModelObject>> kept;
    std::vector<std::unique_ptr<mvr::core::EngineObjectNode>> owned;
};

class LauncherMatrixTest : public OwningFixture {
protected:
    // A column of count slots with its node built.
    void build(size_t count) {
        column = make<MatrixTrackSlots>(mvr::core::MatrixTrackSlotsClass::getInstance());
        for (size_t i = 0; i < count; ++i) {
            slots.push_back(newSlot());
            column->doAddSlot(slots.back().get(), i);
        }
        // One call on the column makes its node and those of its slots, which is why the slots
        // need no call of their own.
        change([&] {
            columnNode = static_cast<mvr::core::MatrixTrackSlotsNode*>(column->createEngineObjectNodeHierarchy());
        });
        // The column's node alone is adopted; the slot nodes are deleted with it.
        adopt(columnNode);
    }
    // The slots whose nodes the column node holds, in its order.
    std::vector<MatrixSlot const*> nodeOrder() const {
        // Read from the node tree and mapped back to the slot objects, so a comparison shows the
        // order the nodes really have, not the order in the model.
        std::vector<MatrixSlot const*> order;
        auto const& container = columnNode->getSlots();
        for (size_t i = 0; i < container.getChildCount(); ++i)
            order.push_back(static_cast<MatrixSlot const*>(container.getTypedChildAt(i)->getModelObject()));
        return order;
    }
    // The index is the place in the slots member as built. After an insertion or a removal it no
    // longer equals the position in the column.
    mvr::core::MatrixSlotNode* slotNode(size_t i) const {
        return static_cast<mvr::core::MatrixSlotNode*>(slots[i]->getNode());
    }

    SmartPtr<MatrixTrackSlots> column;
    std::vector<SmartPtr<MatrixSlot>> slots;
    // Owned by the adopted list, and used here only for access.
    mvr::core::MatrixTrackSlotsNode* columnNode = nullptr;
};

TEST_F(LauncherMatrixTest, ANewSlotIsEmptyWithAStopButton) {
    auto slot = newSlot();
    EXPECT_EQ(nullptr, slot->getClip());
    EXPECT_TRUE(slot->getHasStopButton());
    EXPECT_FALSE(slot->getIsRecordingQueued());
    EXPECT_FALSE(slot->getIsPreviewingClipDeletion());
    // Emptying an empty slot, or setting the clip it holds, changes nothing.
    slot->doSetClip(nullptr);
    auto clip = newClip();
    slot->doSetClip(clip.get());
    slot->doSetClip(clip.get());
    EXPECT_EQ(clip.get(), slot->getClip());
    // Released for a move: the slot is empty and the clip is no longer its child.
    slot->doReleaseClipForMove();
    EXPECT_EQ(nullptr, slot->getClip());
    // With its parent cleared the clip can be given to another slot.
    EXPECT_EQ(nullptr, clip->getParent());
    // The index of a slot of another column is this column's count.
    auto column = make<MatrixTrackSlots>(mvr::core::MatrixTrackSlotsClass::getInstance());
    // This column holds one slot, so a foreign slot gets index 1, which is one past the last valid
    // position. The result has to be compared with the count before it is used.
    column->doAddSlot(newSlot().get(), 0);
    EXPECT_EQ(1u, column->getSlotIndex(slot.get()));
}

TEST_F(LauncherMatrixTest, TheColumnNodeStartsWithTheSlotsInOrderAndSlotNodesFollowTheirClip) {
    build(3);
    auto clip = keep(newClip());
    // Set outside change(), so the nodes hear nothing of it, and the slot's node still has no clip
    // a few lines below.
    slots[1]->doSetClip(clip.get());
    EXPECT_EQ((std::vector<MatrixSlot const*>{slots[0].get(), slots[1].get(), slots[2].get()}), nodeOrder());
    EXPECT_EQ(columnNode, slotNode(0)->getParent());
    EXPECT_EQ(nullptr, slotNode(1)->getClip());

    // The clip has to leave and return inside change(). Setting the clip the slot already holds
    // would change nothing and so give it no node.
    change([&] { slots[1]->doSetClip(nullptr); });
    change([&] { slots[1]->doSetClip(clip.get()); });
    ASSERT_NE(nullptr, clip->getNode());
    // The slot's node refers to the clip's node without deleting it, so the test takes ownership.
    adopt(clip->getNode());
    EXPECT_EQ(clip->getNode(), slotNode(1)->getClip());
    change([&] { slots[1]->doSetClip(nullptr); });
    EXPECT_EQ(nullptr, slotNode(1)->getClip());

    // A column built after the clip was set starts with the clip's node.
    change([&] { slots[2]->doSetClip(clip.get()); });
    auto other = keep(make<MatrixTrackSlots>(mvr::core::MatrixTrackSlotsClass::getInstance()));
    auto held = keep(newSlot());
    auto second = keep(newClip());
    // Set before any node exists. The slot's node must find the clip while it is being created, a
    // different path from following a later change.
    held->doSetClip(second.get());
    other->doAddSlot(held.get(), 0);
    change([&] { adopt(other->createEngineObjectNodeHierarchy()); });
    ASSERT_NE(nullptr, second->getNode());
    adopt(second->getNode());
    EXPECT_EQ(second->getNode(), static_cast<mvr::core::MatrixSlotNode*>(held->getNode())->getClip());
}

TEST_F(LauncherMatrixTest, InsertionsRemovalsAndClearingReachTheColumnNode) {
    build(5);
    // Taking a slot from the middle shows that the nodes behind it close the gap: 0, 1, 3, 4
    // remain.
    change([&] { column->doRemoveSlot(slots[2].get(), 2, true); });
    // Once removed, the slot's node is no longer a child of the column's node and would not be
    // deleted with it.
    adopt(slots[2]->getNode());
    EXPECT_EQ((std::vector<MatrixSlot const*>{slots[0].get(), slots[1].get(), slots[3].get(), slots[4].get()}),
              nodeOrder());
    auto first = keep(newSlot());
    // The new slot has no node beforehand; adding it to a column that has one creates it. Four
    // slots become five, with the new one in front.
    change([&] { column->doAddSlot(first.get(), 0); });
    EXPECT_EQ(first.get(), nodeOrder().front());
    EXPECT_EQ(5u, nodeOrder().size());
    // The slots' nodes go with the column's clear; the column stays.
    std::vector<MatrixSlot*> held{first.get(), slots[0].get(), slots[1].get(), slots[3].get(), slots[4].get()};
    change([&] { column->doClearSlots(); });
    // After the clear the column no longer knows its slots, so their nodes are found through the
    // list made beforehand. The slot removed earlier is left out because its node is already
    // adopted, and a second owner would delete it twice.
    for (MatrixSlot* slot : held)
        adopt(slot->getNode());
    EXPECT_EQ(0u, column->getSlotCount());
    EXPECT_TRUE(nodeOrder().empty());
}

TEST_F(LauncherMatrixTest, AChildTypeOtherThanSlotsStops) {
    build(1);
    // The call runs in a child process that is expected to die, so the column's node in this
    // process stays untouched and can be used for the second check.
    EXPECT_DEATH(columnNode->addChildNode(1, slotNode(0), 0), "Illegal state: Unknown child type");
    EXPECT_DEATH(columnNode->removeChildNode(2, slotNode(0), 0), "Illegal state: Unknown child type");
}

// Gives each test a clip that already has a node, because the messages carry node pointers and not
// model objects.
class QueuedMatrixActionTest : public OwningFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        clip = keep(newClip());
        change([&] { adopt(clip->createEngineObjectNodeHierarchy()); });
    }
    // The clip, the beat time and the quantize flag set here come back as message arguments 0, 1
    // and 2.
    SmartPtr<mvr::core::LaunchClipFromBeatTimeQueuedMatrixAction> fromBeatTime(double beats, bool quantize) {
        auto* definition = mvr::core::LaunchClipFromBeatTimeQueuedMatrixActionClass::getInstance();
        auto action = make<mvr::core::LaunchClipFromBeatTimeQueuedMatrixAction>(definition);
        definition->getClipRelationshipDefinition()->initValue(action.get(), clip.get());
        definition->getBeatTimeAttributeDefinition()->initValue(action.get(), beats);
        definition->getShouldQuantizeAttributeDefinition()->initValue(action.get(), quantize);
        return action;
    }

    SmartPtr<mvr::core::InstrumentNoteClipEvent> clip;
};

TEST_F(QueuedMatrixActionTest, EachActionClassHasItsTrackNodeMessage) {
    // No action at all is still a message to send, number 7 without arguments. This differs from
    // an action that lacks its target, for which nothing is sent.
    QueuedMatrixAction::TrackNodeMessage empty = QueuedMatrixAction::trackNodeMessageFor(nullptr);
    EXPECT_TRUE(empty.send);
    EXPECT_EQ(7u, empty.message);
    EXPECT_EQ(nullptr, empty.arguments);

    auto stop =
        make<mvr::core::StopTrackQueuedMatrixAction>(mvr::core::StopTrackQueuedMatrixActionClass::getInstance());
    QueuedMatrixAction::TrackNodeMessage stopped = QueuedMatrixAction::trackNodeMessageFor(stop.get());
    EXPECT_TRUE(stopped.send);
    EXPECT_EQ(3u, stopped.message);
    EXPECT_EQ(nullptr, stopped.arguments);

    auto* quantizedClass = mvr::core::LaunchClipQuantizedQueuedMatrixActionClass::getInstance();
    auto quantized = make<mvr::core::LaunchClipQuantizedQueuedMatrixAction>(quantizedClass);
    quantizedClass->getClipRelationshipDefinition()->initValue(quantized.get(), clip.get());
    // Two launches of the same clip: two messages.
    for (int i = 0; i < 2; ++i) {
        QueuedMatrixAction::TrackNodeMessage launch = QueuedMatrixAction::trackNodeMessageFor(quantized.get());
        // The receiver of the message owns its arguments. Each launch brings its own set, so each
        // is freed in its own pass through the loop.
        std::unique_ptr<engine::Arguments> owned(launch.arguments);
        EXPECT_TRUE(launch.send);
        EXPECT_EQ(0u, launch.message);
        ASSERT_NE(nullptr, owned);
        EXPECT_EQ(1, owned->getCount());
        EXPECT_EQ(clip->getNode(), owned->doGetNodePointer(0));
    }

    auto slot = keep(newSlot());
    // The slot needs a node before the message is made, since that node is what the recording
    // message carries.
    change([&] { adopt(slot->createEngineObjectNodeHierarchy()); });
    auto* recordClass = mvr::core::RecordIntoSlotQueuedMatrixActionClass::getInstance();
    auto record = make<mvr::core::RecordIntoSlotQueuedMatrixAction>(recordClass);
    recordClass->getSlotRelationshipDefinition()->initValue(record.get(), slot.get());
    QueuedMatrixAction::TrackNodeMessage recording = QueuedMatrixAction::trackNodeMessageFor(record.get());
    std::unique_ptr<engine::Arguments> owned(recording.arguments);
    EXPECT_EQ(2u, recording.message);
    ASSERT_NE(nullptr, owned);
    EXPECT_EQ(slot->getNode(), owned->doGetNodePointer(0));
}

TEST_F(QueuedMatrixActionTest, BeatTimesPassUnchangedAndActionsWithoutTargetsSendNothing) {
    // A negative, a zero and a very large beat time show that nothing is clamped or rounded. The
    // value is only passed through, so comparing doubles exactly is sound, and each is tried with
    // both quantize settings.
    for (double beats : {-3.5, 0.0, 1e12}) {
        for (bool quantize : {false, true}) {
            auto action = fromBeatTime(beats, quantize);
            QueuedMatrixAction::TrackNodeMessage launch = QueuedMatrixAction::trackNodeMessageFor(action.get());
            std::unique_ptr<engine::Arguments> owned(launch.arguments);
            EXPECT_EQ(1u, launch.message);
            ASSERT_NE(nullptr, owned);
            // Stops here on a wrong count, before the arguments are read by position.
            ASSERT_EQ(3, owned->getCount());
            EXPECT_EQ(clip->getNode(), owned->doGetNodePointer(0));
            EXPECT_EQ(beats, owned->getDouble(1));
            EXPECT_EQ(quantize, owned->getBool(2));
        }
    }
    // The clip is never set. The action is valid, but without a target it must turn off sending;
    // the record action without a slot does the same.
    auto noClip = make<mvr::core::LaunchClipQuantizedQueuedMatrixAction>(
        mvr::core::LaunchClipQuantizedQueuedMatrixActionClass::getInstance());
    EXPECT_FALSE(QueuedMatrixAction::trackNodeMessageFor(noClip.get()).send);
    auto noSlot = make<mvr::core::RecordIntoSlotQueuedMatrixAction>(
        mvr::core::RecordIntoSlotQueuedMatrixActionClass::getInstance());
    EXPECT_FALSE(QueuedMatrixAction::trackNodeMessageFor(noSlot.get()).send);
}

} // namespace
