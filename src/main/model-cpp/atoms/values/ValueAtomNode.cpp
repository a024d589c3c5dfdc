/*
 * Keeps the engine-side state of a value atom: a byte of automation flags, the alignment delay,
 * the attached sequencer chain, the track's recorder and the modulation mappings' nodes. The
 * constructor copies the atom's state, afterInit takes the mapping nodes, and from then on changes
 * arrive through onMessage and the child-container calls. What the engine changes goes back to the
 * model by sendMessage, and what has to be recorded goes to the track recorder. A change that can
 * move the output calls wakeFromSleep, while endSteppedChunk lets an idle stepped node sleep.
 * ControlledValueAtomNode adds the reports of hardware controllers.
 */
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"

#include "base/core/Assert.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"
#include "src/main/model-cpp/hardware/HardwareControlNode.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackNodes.h"

#include <cstring>

namespace mvr::core {

bool ValueAtomNode::isTrackCurrentlyRecordingClip() const {
    return mTrackRecorder != nullptr && (mTrackRecorder->isInputRecording() || mTrackRecorder->isSlotRecording());
}

// The delay is handed over here because SET_AUTOMATION_DELAY reaches only the chain attached at
// that moment; a delay that came earlier waits in mAlignmentDelay. Null detaches whatever chain
// was there.
void ValueAtomNode::attachSequencerChain(AutomationLaneSequencerChainBase* chain) {
    mSequencerChain = chain;
    if (chain != nullptr)
        chain->setProcessingDelay(mAlignmentDelay);
}

ValueAtomNode::ValueAtomNode(ValueAtom const* atom) : AbstractAtomNode(atom) {
    // Without an atom the flag byte becomes 0x20 | 0x80 = 0xA0: first block pending and automation
    // allowed, so setManualOverride still works. Delay, recorder and helper keep their empty
    // defaults.
    if (atom == nullptr) {
        setFlag(AUTOMATION_ALLOWED, true);
        return;
    }
    // The flags are written directly rather than through setManualOverride, so copying the atom's
    // state sends no report back to it.
    setFlag(MANUAL_OVERRIDE, atom->getIsManualOverride());
    setFlag(HAS_TRACK_AUTOMATION, atom->getHasTrackAutomation());
    setFlag(PLAYING_CLIP_AUTOMATION, atom->getIsPlayingClipAutomation());
    setFlag(AUTOMATION_ALLOWED, atom->getAllowAutomation());
    mAlignmentDelay = atom->getAutomationPlaybackTimeAlignmentDelay();
    // The recorder of the nearest track, when its node has it already (else the track tells the node with
    // message 19 once its node has one); never inside a device-chain preview.
    if (!atom->isInDeviceChainPreview()) {
        for (pindra::core::ModelObject* ancestor = atom->getParent(); ancestor != nullptr;
             ancestor = ancestor->getParent()) {
            if (!ancestor->isInstanceOf(TrackClass::getInstance()))
                continue;
            auto const* track = dynamic_cast<EngineObject const*>(ancestor);
            auto* node = track != nullptr && track->hasNode() ? dynamic_cast<TrackNode*>(track->getNode()) : nullptr;
            if (node != nullptr && node->getTrackRecorder() != nullptr)
                mTrackRecorder = node->getTrackRecorder();
            else if (auto* later = dynamic_cast<Track*>(ancestor))
                // The track's node comes later (a hierarchy is built from its leaves), or is being built and
                // takes its recorder after its device chain: it tells this node.
                later->addTrackRecorderCreationListener(const_cast<ValueAtom*>(atom));
            // The search ends at the nearest track whether or not its recorder was found, so a
            // track nested in another never falls back to the outer one's recorder.
            break;
        }
    }
    EngineSharedMemoryHelperNode::holdNodeOf(dynamic_cast<EngineSharedMemoryHelper*>(atom->getEngineSharedMemoryHelper()),
                                             mHelper);
}

ValueAtomNode::~ValueAtomNode() = default;

// A node without an atom has no mapping list to take, so its container 0 starts empty.
void ValueAtomNode::afterInit() {
    AbstractAtomNode::afterInit();
    if (ValueAtom* atom = getValueAtom())
        initChildType(ValueAtom::MODULATION_MAPPINGS, atom->getModulationMappingsRelationship());
}

void ValueAtomNode::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != ValueAtom::MODULATION_MAPPINGS || child == nullptr)
        return;
    // The child goes in before the polyphony is recomputed, because
    // invalidateHasPolyphonicModulation counts what the container holds.
    mModulations.addChild(child, index);
    if (auto* mapping = dynamic_cast<DeviceModulationMappingNode*>(child))
        mapping->setTarget(this);
    // The parent skips a sleeping node, so without waking it the new mapping would not move the
    // output.
    wakeFromSleep();
    invalidateHasPolyphonicModulation();
}

void ValueAtomNode::removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != ValueAtom::MODULATION_MAPPINGS)
        return;
    // The target is cleared while the child can still be looked up; a result at or past the child
    // count means it was not found, and no target is touched.
    size_t const found = mModulations.findChild(child, index);
    if (found < mModulations.getChildCount())
        forgetTarget(mModulations.getTypedChildAt(found));
    mModulations.removeChild(child, index);
    wakeFromSleep();
    invalidateHasPolyphonicModulation();
}

void ValueAtomNode::clearChildNodes(unsigned int childType) {
    if (childType != ValueAtom::MODULATION_MAPPINGS)
        return;
    // The mappings must be told before clearChildren, since afterwards the container can no longer
    // list them.
    for (size_t i = 0; i < mModulations.getChildCount(); ++i)
        forgetTarget(mModulations.getTypedChildAt(i));
    mModulations.clearChildren();
    wakeFromSleep();
    invalidateHasPolyphonicModulation();
}

// Only a mapping that still points here is reset, so one that has meanwhile been added to another
// value node keeps its new target.
void ValueAtomNode::forgetTarget(DeviceModulationMappingNode* mapping) {
    if (mapping != nullptr && mapping->getTarget() == this)
        mapping->setTarget(nullptr);
}

void ValueAtomNode::beforeDeletion() {
    for (size_t i = 0; i < mModulations.getChildCount(); ++i)
        forgetTarget(mModulations.getTypedChildAt(i));
    AbstractAtomNode::beforeDeletion();
}

void ValueAtomNode::applyPolyphony(bool polyphonic) {
    setForcedPolyphonic(!polyphonic);
    wakeFromSleep();
    reconfigureAndNotifyParent();
}

NodeChildContainerBase* ValueAtomNode::getChildContainerForChanges(unsigned int childType) const {
    return childType == ValueAtom::MODULATION_MAPPINGS ? &mModulations : nullptr;
}

// A null child counts for HAS_MODULATION but not for polyphony. For example, with one mono and one
// polyphonic mapping both bits are set; removing the polyphonic one clears
// HAS_POLYPHONIC_MODULATION and keeps HAS_MODULATION.
void ValueAtomNode::invalidateHasPolyphonicModulation() {
    bool polyphonic = false;
    for (size_t i = 0; i < mModulations.getChildCount(); ++i) {
        DeviceModulationMappingNode const* mapping = mModulations.getTypedChildAt(i);
        polyphonic = polyphonic || (mapping != nullptr && mapping->isPolyphonic());
    }
    // Compared before the flag is stored, because hasPolyphonicModulation reads that same bit.
    // onSetIsPolyphonic then runs with the new bit in place, and is given whether there is more
    // than one voice, not whether a mapping is polyphonic.
    bool const changed = polyphonic != hasPolyphonicModulation();
    setFlag(HAS_POLYPHONIC_MODULATION, polyphonic);
    if (changed)
        onSetIsPolyphonic(getNumVoices() > 1);
    setFlag(HAS_MODULATION, mModulations.getChildCount() > 0);
    reconfigureAndNotifyParent();
}

ValueAtom* ValueAtomNode::getValueAtom() const {
    return dynamic_cast<ValueAtom*>(const_cast<EngineObject*>(getModelObject()));
}

// While automation is not allowed the flag stays as it is and the model hears nothing, but
// switching off still reaches the recorder.
void ValueAtomNode::setManualOverride(bool on) {
    if (on != getManualOverride() && isAutomationAllowed()) {
        setFlag(MANUAL_OVERRIDE, on);
        sendMessage(ValueAtom::REPORT_MANUAL_OVERRIDE, engine::Arguments::createWithBool(on));
        clearCachedValue();
    }
    // Also when nothing changed: the recorder stops writing the parameter.
    if (!on)
        reportToRecorder(TrackRecorderNode::MANUAL_OVERRIDE_ENDED);
}

// Does nothing without a recorder or for a node with no atom, since the recorder identifies the
// parameter by its atom. The ended-type calls in this code leave both values at 0.
void ValueAtomNode::reportToRecorder(uint8_t type, double newValue, double previousValue) {
    ValueAtom* atom = mTrackRecorder != nullptr ? getValueAtom() : nullptr;
    if (atom != nullptr)
        mTrackRecorder->recordAutomationFromValueAtom(atom, 0, newValue, previousValue,
                                                      TrackRecorderNode::PendingAutomationValueChangeType(type));
}

// Adds on top of what `sum` already holds, so the caller clears it first, as forEachModulationStep
// does. A source sample of 0.8 with amount 0.5 adds 0.4. The result says that a mono source was
// mixed in, not that the sum moved: an amount of 0 still gives true.
bool ValueAtomNode::addModulationTo(engine::AudioBuffer& sum, unsigned frames, engine::Context const* context,
                                    bool skipPolyphonic) const {
    bool added = false;
    for (size_t i = 0; i < mModulations.getChildCount(); ++i) {
        DeviceModulationMappingNode const* mapping = mModulations.getTypedChildAt(i);
        if (skipPolyphonic && mapping != nullptr && mapping->isPolyphonic())
            continue;
        engine::AudioBuffer const* source = mapping != nullptr ? mapping->getSourceBuffer(context) : nullptr;
        if (source == nullptr || source->getChannels() != 1)
            continue;
        sum.madd(*source, float(mapping->getAmount()), frames);
        added = true;
    }
    return added;
}

// Cheap to call on any change: the parent is notified only when the node was really asleep. The
// disabled state changes first, so the reconfiguration sees the new one.
void ValueAtomNode::wakeFromSleep() {
    if (!isDisabled())
        return;
    setDisabled(false);
    reconfigureAndNotifyParent();
}

void ValueAtomNode::writeReadoutWord(int32_t word) const {
    // The location is null without a helper or when four bytes do not fit, and the word is then
    // dropped. memcpy writes it without assuming a type for the raw record.
    if (void* record = getSharedMemoryValueLocation(sizeof(int32_t)))
        std::memcpy(record, &word, sizeof(int32_t));
}

void ValueAtomNode::endSteppedChunk(int32_t output, bool modulated, bool wroteEvents) {
    // The readout is written before a possible sleep, because a sleeping node is skipped and the
    // record has to keep showing its last output.
    writeReadoutWord(output);
    setFlag(FIRST_BLOCK_PENDING, false);
    // A chunk that wrote events keeps the node awake, so sleep comes at the earliest with the next
    // quiet chunk. A node with no parent processable does not go to sleep here.
    if (!modulated && getSequencerChain() == nullptr && !wroteEvents && getParentProcessable() != nullptr)
        goToSleep();
}

void ValueAtomNode::goToSleep() {
    if (isDisabled())
        return;
    setDisabled(true);
    reconfigureAndNotifyParent();
}

// Only a change is reported, so callers may repeat the same state. Unlike the manual override,
// this does not depend on automation being allowed.
void ValueAtomNode::setIsPlayingClipLauncherAutomation(bool on) {
    if (on == isPlayingClipLauncherAutomation())
        return;
    sendMessage(ValueAtom::REPORT_PLAYING_CLIP_AUTOMATION, engine::Arguments::createWithBool(on));
    setFlag(PLAYING_CLIP_AUTOMATION, on);
}

// Wakes the node before the base class starts it, and marks the first block as pending again on
// each start, not just after construction.
void ValueAtomNode::startProcessing() {
    wakeFromSleep();
    AbstractAtomNode::startProcessing();
    mProcessing = true;
    setFlag(FIRST_BLOCK_PENDING, true);
}

void ValueAtomNode::stopProcessing() {
    mProcessing = false;
    AbstractAtomNode::stopProcessing();
}

void ValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Messages that carry a value are ignored when this is false, so the stored state stays as it
    // was.
    bool const hasArgument = arguments != nullptr && arguments->getCount() > 0;
    switch (message) {
    case ValueAtom::SET_HAS_TRACK_AUTOMATION:
        if (hasArgument)
            setFlag(HAS_TRACK_AUTOMATION, arguments->getBool(0));
        return;
    case ValueAtom::RESTORE_AUTOMATION_CONTROL:
        setManualOverride(false);
        return;
    case ValueAtom::STARTED_ADJUSTING:
        return;
    case ValueAtom::FINISHED_ADJUSTING:
        // The touch ended: in touch mode the recorder stops writing the parameter.
        reportToRecorder(TrackRecorderNode::TOUCH_ENDED);
        return;
    case ValueAtom::SET_AUTOMATION_DELAY:
        if (hasArgument) {
            // Stored even when no chain is attached, for attachSequencerChain to pass on later.
            // The typed node is told last, once both the field and the chain have the new delay.
            mAlignmentDelay = arguments->getInt(0);
            if (mSequencerChain != nullptr)
                mSequencerChain->setProcessingDelay(mAlignmentDelay);
            onAutomationDelayChanged();
        }
        return;
    case ValueAtom::SET_TRACK_NODE:
        // The slot type is checked before the pointer is read; a slot of another type leaves the
        // recorder unchanged. A null pointer or a node that is not a TrackNode clears it.
        if (hasArgument && arguments->getSlotType(0) == engine::Arguments::NODE_POINTER) {
            auto* track = dynamic_cast<TrackNode*>(arguments->doGetNodePointer(0));
            setTrackRecorderNode(track != nullptr ? track->getTrackRecorder() : nullptr);
        }
        return;
    case OBSERVED_CHANGED:
        if (hasArgument) {
            bool const observed = arguments->getBool(0);
            if (mHelper)
                mHelper->setObserved(observed);
            // A displayed value must be written, so the node and its module wake and stay awake.
            if (observed) {
                wakeFromSleep();
                wakeUp();
            }
            // When the value is no longer observed this only lifts the hold; the node is not put
            // to sleep here. invalidateSleep runs after the helper's flag and the hold are both
            // updated.
            setPreventsSleeping(observed);
            invalidateSleep();
        }
        return;
    // Only the permission bit changes. A stored manual override keeps its state, and
    // setManualOverride leaves it alone until automation is allowed again.
    case ValueAtom::SET_ALLOW_AUTOMATION:
        if (hasArgument)
            setFlag(AUTOMATION_ALLOWED, arguments->getBool(0));
        return;
    default:
        AbstractAtomNode::onMessage(message, arguments);
        return;
    }
}

void ControlledValueAtomNode::adjustByStepsFromController(int, double, double, HardwareControlNode*) {
    QUENDA_ILLEGAL_STATE("Should be overridden if isStepped is overridden");
}

// The recorder is told nothing at the start of a touch, only at its end.
void ControlledValueAtomNode::beginTouchByController(HardwareControlNode*) {
    sendMessage(ValueAtom::REPORT_TOUCH_BY_CONTROLLER_BEGINS, nullptr);
}

// Gives the recorder the same TOUCH_ENDED as FINISHED_ADJUSTING does, so a touch on a controller
// and an adjustment from the model end recording alike.
void ControlledValueAtomNode::endTouchByController(HardwareControlNode*) {
    reportToRecorder(TrackRecorderNode::TOUCH_ENDED);
    sendMessage(ValueAtom::REPORT_TOUCH_BY_CONTROLLER_ENDS, nullptr);
}

// Controllers are released first, while the modulation targets that the base class clears are
// still in place.
void ControlledValueAtomNode::beforeDeletion() {
    releaseControllers();
    ValueAtomNode::beforeDeletion();
}

// Takes ownership of `value`, which has to hold just the value in slot 0, so that the appended
// control node lands in slot 1 where the model looks for it.
void ControlledValueAtomNode::reportControllerValue(engine::Arguments* value, HardwareControlNode* control) {
    // A node built in place has no model object to tell.
    if (getModelObject() == nullptr) {
        // Nothing is sent on this path, so the arguments have to be freed here.
        delete value;
        return;
    }
    sendMessage(ValueAtom::REPORT_ENGINE_VALUE, value->addNodePointer(control));
}

} // namespace mvr::core
