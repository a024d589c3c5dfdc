/*
 * Carries a track's state over to its engine node and takes the engine's reports back. Setters
 * store through the base class and then send a message; changes of a delay also bring ready-made
 * delay lines when there is a node to take them. Child lists go through the node manager's queue:
 * an added child is stored in the model before it is queued, while a removal or a clear is queued
 * before the model lets go. Reports from the node arrive in onMessage(), which unpacks the
 * arguments and calls the matching handler.
 */
#include "src/main/model-cpp/track/Track.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/matrix/QueuedMatrixAction.h"
#include "src/main/model-cpp/timeline/ClipEvent.h"
#include "src/main/model-cpp/timeline/NoteClipEvent.h"
#include "src/main/model-cpp/track/PermanentAutomationLane.h"
#include "src/main/model-cpp/track/TrackNodes.h"

namespace mvr::core {

namespace {

// Goes from the node in argument 0 to its model object and then to the clip. A missing argument, a
// null node or an object that is not a clip gives null.
ClipEvent* clipOfNode(engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() == 0)
        return nullptr;
    auto* node = dynamic_cast<EngineObjectNode*>(arguments->doGetNodePointer(0));
    auto const* object = node != nullptr ? node->getModelObject() : nullptr;
    return dynamic_cast<ClipEvent*>(const_cast<EngineObject*>(object));
}

// A missing argument counts as false.
bool firstBool(engine::Arguments const* arguments) {
    return arguments != nullptr && arguments->getCount() > 0 && arguments->getBool(0);
}

} // namespace

EngineObjectNode* Track::doCreateNode() {
    return new TrackNode(this);
}

void Track::sendBool(unsigned int message, bool value) const {
    sendMessage(message, engine::Arguments::createWithBool(value));
}

void Track::sendInt(unsigned int message, int32_t value) const {
    sendMessage(message, engine::Arguments::createWithInt(value));
}

// Both delays travel in one message, so a change of either sends the pair. The getters are read
// after the setter has stored its value: with an input delay of 32, doSetTrackSequencerDelay(64)
// sends 32 and 64.
void Track::sendSequencerDelays() const {
    int const inputDelay = getDelayAtInputRelativeToSequencer();
    int const sequencerDelay = getTrackSequencerDelay();
    sendDelayMessage(SET_SEQUENCER_DELAYS, engine::Arguments::createWithInt(inputDelay, sequencerDelay),
                     nodeTakesDelayLines() ? TrackDelayLines::forSequencerDelays(inputDelay, sequencerDelay) : nullptr);
}

// Delay lines are built only when a TrackNode is there to receive them; otherwise the message
// carries just the numbers.
bool Track::nodeTakesDelayLines() const {
    return nodeManager() != nullptr && dynamic_cast<TrackNode*>(getNode()) != nullptr;
}

// Ownership of the lines passes from the unique_ptr to the arguments through release(). Null lines
// add no argument, so the receiver has to allow for a message without them.
template <typename Lines>
void Track::sendDelayMessage(unsigned int message, engine::Arguments* arguments, std::unique_ptr<Lines> lines) const {
    if (lines != nullptr)
        arguments->addOwnedPointer(lines.release());
    sendMessage(message, arguments);
}

void Track::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    // The pointer must have been stored as an EngineObject*, because static_cast takes it back as
    // that type unchecked; only the dynamic_cast after it tests for a clip.
    case CLIP_LAUNCHED: {
        // The node hands over the launched clip's model object, or nothing when the launcher stopped.
        auto* clip = arguments != nullptr && arguments->getCount() > 0
                         ? dynamic_cast<ClipEvent*>(static_cast<EngineObject*>(arguments->getPointer(0)))
                         : nullptr;
        if (clip != nullptr)
            launchedOnEngine(clip);
        else
            stoppedOnEngine();
        break;
    }
    case SLOT_RECORD_STARTED:
        slotRecordOnEngine();
        break;
    case RETURNED_TO_ARRANGEMENT:
        returnToArrangementOnEngine();
        break;
    case MONITOR_STATE:
        setMonitor(firstBool(arguments));
        break;
    // This report carries the clip's node, not its model object as CLIP_LAUNCHED does, and the
    // handler gets null when no clip can be reached from it.
    case CLIP_QUEUED:
        queuedOnEngine(clipOfNode(arguments));
        break;
    case STOP_QUEUED:
        queuedStopOnEngine(firstBool(arguments));
        break;
    case RETURN_TO_ARRANGEMENT_QUEUED:
        queuedReturnToArrangementOnEngine(firstBool(arguments));
        break;
    case QUEUED_ACTION_LAUNCHED:
        queuedMatrixActionLaunchedOnEngine();
        break;
    default:
        break;
    }
}

void Track::doSetConvertPitchBendToPitchExpressions(bool convert) {
    TrackBase::doSetConvertPitchBendToPitchExpressions(convert);
    sendBool(SET_CONVERT_PITCH_BEND, convert);
}

void Track::doSetPitchBendRangeUp(int32_t range) {
    TrackBase::doSetPitchBendRangeUp(range);
    sendInt(SET_PITCH_BEND_RANGE_UP, range);
}

void Track::doSetPitchBendRangeDown(int32_t range) {
    TrackBase::doSetPitchBendRangeDown(range);
    sendInt(SET_PITCH_BEND_RANGE_DOWN, range);
}

void Track::doSetFilterNoteChannel(int32_t channel) {
    TrackBase::doSetFilterNoteChannel(channel);
    sendInt(SET_FILTER_NOTE_CHANNEL, channel);
}

void Track::doSetOverrideNoteChannel(int32_t channel) {
    TrackBase::doSetOverrideNoteChannel(channel);
    sendInt(SET_OVERRIDE_NOTE_CHANNEL, channel);
}

void Track::doSetActive(bool active) {
    TrackBase::doSetActive(active);
    sendBool(SET_ACTIVE, active);
}

void Track::doSetCompensationLatencyInSamples(int32_t delay) {
    TrackBase::doSetCompensationLatencyInSamples(delay);
    sendDelayMessage(SET_INPUT_LATENCY, engine::Arguments::createWithInt(delay),
                     nodeTakesDelayLines() ? DeviceChainDelayLines::forInputLatency(delay) : nullptr);
}

void Track::doSetNoteOutputCompensationDelay(int32_t delay) {
    TrackBase::doSetNoteOutputCompensationDelay(delay);
    sendDelayMessage(SET_NOTE_OUTPUT_DELAY, engine::Arguments::createWithInt(delay),
                     nodeTakesDelayLines() ? TrackDelayLines::forNoteOutputDelay(delay) : nullptr);
}

void Track::doSetTrackSequencerDelay(int32_t delay) {
    TrackBase::doSetTrackSequencerDelay(delay);
    sendSequencerDelays();
}

void Track::doSetDelayAtInputRelativeToSequencer(int32_t delay) {
    TrackBase::doSetDelayAtInputRelativeToSequencer(delay);
    sendSequencerDelays();
}

void Track::doSetIsArrangementActive(bool active) {
    TrackBase::doSetIsArrangementActive(active);
    // Only switching the arrangement on is sent; switching it off changes just the model.
    if (active)
        sendMessage(RETURN_TO_ARRANGEMENT, nullptr);
}

void Track::doSetQueuedMatrixAction(QueuedMatrixAction* action) {
    TrackBase::doSetQueuedMatrixAction(action);
    // The action's class chooses the message and its arguments, also for a null action, and can
    // decide that nothing is sent.
    QueuedMatrixAction::TrackNodeMessage const message = QueuedMatrixAction::trackNodeMessageFor(action);
    if (message.send)
        sendMessage(message.message, message.arguments);
}

// Has to be called while the clip still has its node, since the message names the clip by that
// node. A clip without one sends nothing.
void Track::aboutToRemoveLauncherClip(NoteClipEvent* clip) {
    auto* object = dynamic_cast<EngineObject*>(static_cast<pindra::core::ModelObject*>(clip));
    EngineObjectNode* node = object != nullptr ? object->getNode() : nullptr;
    if (node != nullptr)
        sendMessage(PURGE_LAUNCHER_CLIP, engine::Arguments::createWithNodePointer(node));
}

// Queues nothing when the track has no node or manager, or when the child's node is null.
void Track::queueChild(unsigned int childType, EngineObjectNode* node, uint64_t index) const {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager != nullptr && node != nullptr)
        manager->queueAddChildNode(getNode(), childType, node, index);
}

void Track::doAddAutomationLane(PermanentAutomationLane* lane, uint64_t index) {
    TrackBase::doAddAutomationLane(lane, index);
    // Tested before the lane's node hierarchy is created, so a track without a node does not cause
    // one to be built.
    if (!hasNode())
        return;
    auto* object = dynamic_cast<EngineObject*>(static_cast<pindra::core::ModelObject*>(lane));
    queueChild(AUTOMATION_LANES, object != nullptr ? object->createEngineObjectNodeHierarchy() : nullptr, index);
}

void Track::doRemoveAutomationLane(PermanentAutomationLane* lane, uint64_t index, bool deleted) {
    // The index is only a hint: when it does not point at the lane, the lane is looked up. With
    // lanes A, B, C, removing C with index 1 finds B there and goes on with 2. If the result is
    // still outside the list, nothing is removed.
    if (index >= getAutomationLaneCount() || getAutomationLaneAt(index) != lane)
        index = getAutomationLaneIndex(lane);
    if (index >= getAutomationLaneCount())
        return;
    auto* object = dynamic_cast<EngineObject*>(static_cast<pindra::core::ModelObject*>(lane));
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    // The removal is queued while the model still holds the lane, as the call needs the lane's
    // node and position; the base class, which is told whether the lane is being deleted, follows
    // last.
    if (manager != nullptr && object != nullptr && object->hasNode())
        manager->queueRemoveChildNode(getNode(), AUTOMATION_LANES, object->getNode(), index);
    TrackBase::doRemoveAutomationLane(lane, index, deleted);
}

void Track::doClearAutomationLanes() {
    // Queued first, while the lanes are still in the model.
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), AUTOMATION_LANES);
    TrackBase::doClearAutomationLanes();
}

void Track::doAddPrerequisiteTrack(Track* track, uint64_t index) {
    TrackBase::doAddPrerequisiteTrack(track, index);
    // The other track's node is created first when it has none, so that the list never holds a null.
    if (hasNode() && track != nullptr)
        queueChild(PREREQUISITE_TRACKS, track->createEngineObjectNodeHierarchy(), index);
}

void Track::doRemovePrerequisiteTrack(Track* track, uint64_t index, bool deleted) {
    // The index is checked and corrected as for automation lanes, so the queued removal and the
    // model's removal use the same position.
    if (index >= getPrerequisiteTrackCount() || getPrerequisiteTrackAt(index) != track)
        index = getPrerequisiteTrackIndex(track);
    if (index >= getPrerequisiteTrackCount())
        return;
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    // A prerequisite that has no node is removed from the model alone.
    if (manager != nullptr && track != nullptr && track->hasNode())
        manager->queueRemoveChildNode(getNode(), PREREQUISITE_TRACKS, track->getNode(), index);
    TrackBase::doRemovePrerequisiteTrack(track, index, deleted);
}

void Track::doClearPrerequisiteTracks() {
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), PREREQUISITE_TRACKS);
    TrackBase::doClearPrerequisiteTracks();
}

Track::~Track() = default;

// The list holds the atom through a smart pointer until the next notification. An atom already
// listed is not added again, so it gets one message per notification.
void Track::addTrackRecorderCreationListener(ValueAtom* atom) {
    if (atom == nullptr)
        return;
    for (auto const& listener : mRecorderListeners)
        if (listener.get() == atom)
            return;
    mRecorderListeners.emplace_back(atom);
}

void Track::notifyTrackRecorderCreated(EngineObjectNode* trackNode) {
    std::vector<base::core::SmartPtr<EngineObject>> listeners;
    // Taking the list over by swap makes each registration good for one notification, and an atom
    // that registers again during the loop goes into the emptied member without disturbing the
    // iteration.
    listeners.swap(mRecorderListeners);
    // Atoms without a node and those in a device chain preview get no message, and they are not
    // kept for a later notification either.
    for (auto const& listener : listeners)
        if (auto* atom = dynamic_cast<ValueAtom*>(listener.get());
            atom != nullptr && atom->hasNode() && !atom->isInDeviceChainPreview())
            atom->sendMessage(ValueAtom::SET_TRACK_NODE, engine::Arguments::createWithNodePointer(trackNode));
}

} // namespace mvr::core
