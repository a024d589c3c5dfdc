/*
 * Translates a queued launcher action into the message for the track's node: a message number and,
 * where needed, arguments that carry the node of the clip or slot. The action's class definition
 * selects the message. An action whose clip or slot has no node, or whose class is not handled
 * here, gives an empty result.
 */
#include "src/main/model-cpp/matrix/QueuedMatrixAction.h"

#include "model-gen/mavro_core/LaunchClipFromBeatTimeQueuedMatrixActionClass.h"
#include "model-gen/mavro_core/LaunchClipQuantizedQueuedMatrixActionClass.h"
#include "model-gen/mavro_core/RecordIntoSlotQueuedMatrixActionClass.h"
#include "model-gen/mavro_core/StopTrackQueuedMatrixActionClass.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/matrix/LaunchClipFromBeatTimeQueuedMatrixAction.h"
#include "src/main/model-cpp/matrix/LaunchClipQuantizedQueuedMatrixAction.h"
#include "src/main/model-cpp/matrix/MatrixSlot.h"
#include "src/main/model-cpp/matrix/RecordIntoSlotQueuedMatrixAction.h"
#include "src/main/model-cpp/matrix/StopTrackQueuedMatrixAction.h"
#include "src/main/model-cpp/timeline/ClipEvent.h"

namespace mvr::core {

namespace {

EngineObjectNode* nodeOf(EngineObject const* object) {
    return object ? object->getNode() : nullptr;
}

} // namespace

// A null action is a request of its own: it aborts the queue, unlike the empty result.
QueuedMatrixAction::TrackNodeMessage QueuedMatrixAction::trackNodeMessageFor(QueuedMatrixAction const* action) {
    if (action == nullptr)
        return {true, ABORT_QUEUE, nullptr};
    // Definitions are compared for identity, so a subclass of a handled class would not match. The
    // match is also what justifies the static_cast in each branch.
    pindra::core::ClassDefinition const* definition = action->getDefinition();
    if (definition == StopTrackQueuedMatrixActionClass::getInstance())
        return {true, STOP_TRACK, nullptr};
    if (definition == LaunchClipQuantizedQueuedMatrixActionClass::getInstance()) {
        EngineObjectNode* clip = nodeOf(static_cast<LaunchClipQuantizedQueuedMatrixAction const*>(action)->getClip());
        if (clip == nullptr)
            return {};
        return {true, LAUNCH_CLIP_QUANTIZED, engine::Arguments::createWithNodePointer(clip)};
    }
    if (definition == LaunchClipFromBeatTimeQueuedMatrixActionClass::getInstance()) {
        auto const* launch = static_cast<LaunchClipFromBeatTimeQueuedMatrixAction const*>(action);
        EngineObjectNode* clip = nodeOf(launch->getClip());
        if (clip == nullptr)
            return {};
        // The order is part of the message: clip node at 0, beat time at 1, quantise flag at 2.
        // The receiver has to read them in the same places.
        engine::Arguments* arguments = engine::Arguments::createWithNodePointer(clip);
        arguments->addDouble(launch->getBeatTime())->addBool(launch->getShouldQuantize());
        return {true, LAUNCH_CLIP_FROM_BEAT_TIME, arguments};
    }
    if (definition == RecordIntoSlotQueuedMatrixActionClass::getInstance()) {
        EngineObjectNode* slot = nodeOf(static_cast<RecordIntoSlotQueuedMatrixAction const*>(action)->getSlot());
        if (slot == nullptr)
            return {};
        return {true, RECORD_INTO_SLOT, engine::Arguments::createWithNodePointer(slot)};
    }
    // A new action class ends up here until it gets a branch above.
    return {};
}

} // namespace mvr::core
