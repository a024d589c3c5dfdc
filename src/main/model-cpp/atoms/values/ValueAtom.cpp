/*
 * Connects a value atom of the model with its engine node. Setters store through the base class
 * and then message the node, reports from the node are decoded or applied here, and changes to the
 * modulation mappings are mirrored as queued child node operations. Adding a mapping changes the
 * list first and queues afterwards, while removing and clearing queue first. The preview flag,
 * kept by the two ancestor methods, decides whether the node is told about its track.
 */
#include "src/main/model-cpp/atoms/values/ValueAtom.h"

#include "base/core/OutputStream.h"
#include "base/core/StandardStreams.h"
#include "model-gen/mavro_core/DeviceChainPreviewSessionClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/hardware/HardwareControl.h"

#include <type_traits>

namespace mvr::core {

namespace {

// An early or malformed request: the list changes, the node follows when it is built.
void noteMappingChangeWithoutNode() {
    base::core::getError()->writeLine(
        "A modulation mapping changed while the value atom or the mapping had no node: only the list changed");
}

} // namespace

bool isAssigningPreset() {
    return MavroDocument::isAssigningPresetToADevice();
}

// Finds the hardware control behind a report through the node in slot 1. The result is null when
// the slot is absent, holds another type or a null node, or when the node's model object is not a
// hardware control.
HardwareControl* ValueAtom::getReportingController(engine::Arguments const* arguments) {
    // The slot type has to be known before the pointer is read, because the static cast below
    // checks nothing.
    if (arguments == nullptr || arguments->getCount() < 2 ||
        arguments->getSlotType(1) != engine::Arguments::NODE_POINTER)
        return nullptr;
    auto const* node = static_cast<EngineObjectNode const*>(arguments->doGetNodePointer(1));
    return node != nullptr ? dynamic_cast<HardwareControl*>(const_cast<EngineObject*>(node->getModelObject()))
                           : nullptr;
}

// Decodes a value report, or gives nullopt when the message is of another kind, has no arguments
// or carries another type in slot 0. Nothing is converted: an int report requested as double gives
// nullopt.
template <typename Value>
std::optional<ValueAtom::ValueReport<Value>> ValueAtom::getValueReport(unsigned int message,
                                                                       engine::Arguments const* arguments) {
    if ((message != REPORT_AUTOMATION_VALUE && message != REPORT_ENGINE_VALUE) || arguments == nullptr ||
        arguments->getCount() < 1)
        return std::nullopt;
    Value value{};
    if constexpr (std::is_same_v<Value, double>) {
        if (arguments->getSlotType(0) != engine::Arguments::DOUBLE)
            return std::nullopt;
        value = arguments->getDouble(0);
    } else if constexpr (std::is_same_v<Value, bool>) {
        if (arguments->getSlotType(0) != engine::Arguments::BOOL)
            return std::nullopt;
        value = arguments->getBool(0);
    } else {
        // Stops the build for a type other than the three handled, instead of reading it as an
        // int.
        static_assert(std::is_same_v<Value, int32_t>);
        if (arguments->getSlotType(0) != engine::Arguments::INT)
            return std::nullopt;
        value = arguments->getInt(0);
    }
    auto const report = Report(message);
    // Slot 1 is looked at only for an engine value report; an automation report gets a null
    // controller.
    return ValueReport<Value>{report, value,
                              report == REPORT_ENGINE_VALUE ? getReportingController(arguments) : nullptr};
}

// The template's body is in this source file, so callers elsewhere can link only with the types
// instantiated here.
template std::optional<ValueAtom::ValueReport<double>> ValueAtom::getValueReport<double>(unsigned int,
                                                                                         engine::Arguments const*);
template std::optional<ValueAtom::ValueReport<int32_t>> ValueAtom::getValueReport<int32_t>(unsigned int,
                                                                                           engine::Arguments const*);
template std::optional<ValueAtom::ValueReport<bool>> ValueAtom::getValueReport<bool>(unsigned int,
                                                                                     engine::Arguments const*);

void ValueAtom::doSetHasTrackAutomation(bool hasTrackAutomation) {
    ValueAtomBase::doSetHasTrackAutomation(hasTrackAutomation);
    // Without a node the flag is only stored, and no message is built.
    if (hasNode())
        sendMessage(SET_HAS_TRACK_AUTOMATION, engine::Arguments::createWithBool(hasTrackAutomation));
}

void ValueAtom::doSetAutomationPlaybackTimeAlignmentDelay(int32_t delay) {
    ValueAtomBase::doSetAutomationPlaybackTimeAlignmentDelay(delay);
    sendMessage(SET_AUTOMATION_DELAY, engine::Arguments::createWithInt(delay));
}

void ValueAtom::doSetAllowAutomation(bool allowAutomation) {
    ValueAtomBase::doSetAllowAutomation(allowAutomation);
    if (hasNode())
        sendMessage(SET_ALLOW_AUTOMATION, engine::Arguments::createWithBool(allowAutomation));
}

void ValueAtom::notifyEngineStartedAdjusting() {
    if (hasNode())
        sendMessage(STARTED_ADJUSTING, nullptr);
}

void ValueAtom::notifyEngineFinishedAdjusting() {
    if (hasNode())
        sendMessage(FINISHED_ADJUSTING, nullptr);
}

void ValueAtom::askEngineToRestoreAutomationControl() {
    if (hasNode())
        sendMessage(RESTORE_AUTOMATION_CONTROL, nullptr);
}

// The list changes in every case; the node side follows only if there is a manager and both nodes
// can be had. A missing manager is passed over silently, a missing node is logged.
void ValueAtom::doAddModulationMapping(DeviceModulationMapping* mapping, uint64_t index) {
    ValueAtomBase::doAddModulationMapping(mapping, index);
    NodeManager* manager = nodeManager();
    if (manager == nullptr)
        return;
    // The mapping's node is created only when the atom has a node to be its parent, so none is
    // made that could not be attached.
    EngineObjectNode* node = hasNode() && mapping != nullptr ? mapping->createEngineObjectNode() : nullptr;
    if (node == nullptr) {
        noteMappingChangeWithoutNode();
        return;
    }
    manager->queueAddChildNode(getNode(), MODULATION_MAPPINGS, node, index);
}

void ValueAtom::doRemoveModulationMapping(DeviceModulationMapping* mapping, uint64_t index, bool deleted) {
    // The index is only a hint. With mappings A, B, C and a request to remove B at 2, slot 2 holds
    // C, so the lookup supplies 1 instead.
    if (index >= getModulationMappingCount() || getModulationMappingAt(index) != mapping)
        index = getModulationMappingIndex(mapping);
    // Still outside the list means that the mapping is not in it, so nothing is queued or removed.
    if (index >= getModulationMappingCount())
        return;
    // Queued before the base class removes the mapping, while its node can still be read and the
    // index still fits the list.
    if (NodeManager* manager = nodeManager()) {
        if (hasNode() && mapping != nullptr && mapping->hasNode())
            manager->queueRemoveChildNode(getNode(), MODULATION_MAPPINGS, mapping->getNode(), index);
        else
            noteMappingChangeWithoutNode();
    }
    ValueAtomBase::doRemoveModulationMapping(mapping, index, deleted);
}

void ValueAtom::doClearModulationMappings() {
    // Queued also for an empty list.
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), MODULATION_MAPPINGS);
    ValueAtomBase::doClearModulationMappings();
}

void ValueAtom::addedToAncestor(pindra::core::ModelObject* ancestor) {
    ValueAtomBase::addedToAncestor(ancestor);
    if (ancestor == nullptr)
        return;
    // The track's node is sent only when both nodes exist and no preview session has been seen.
    // The flag is set by the session's own call, so it holds the message back only if the session
    // is announced before the track.
    if (ancestor->isInstanceOf(TrackClass::getInstance())) {
        auto const* track = dynamic_cast<EngineObject const*>(ancestor);
        if (track != nullptr && track->hasNode() && hasNode() && !mInDeviceChainPreview)
            sendMessage(SET_TRACK_NODE, engine::Arguments::createWithNodePointer(track->getNode()));
    } else if (ancestor->isInstanceOf(DeviceChainPreviewSessionClass::getInstance())) {
        mInDeviceChainPreview = true;
    }
}

void ValueAtom::aboutToRemoveFromAncestor(pindra::core::ModelObject* ancestor, bool deleted) {
    // Leaving the session lifts the block, so a track added later can be sent to the node again.
    if (ancestor != nullptr && ancestor->isInstanceOf(DeviceChainPreviewSessionClass::getInstance()))
        mInDeviceChainPreview = false;
    ValueAtomBase::aboutToRemoveFromAncestor(ancestor, deleted);
}

// The four reports handled here are not passed on; anything else, value reports included, goes to
// the base class. A flag report without arguments is ignored and leaves the stored state as it
// was.
void ValueAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case REPORT_MANUAL_OVERRIDE:
        if (arguments != nullptr && arguments->getCount() > 0)
            setIsManualOverride(arguments->getBool(0));
        break;
    case REPORT_PLAYING_CLIP_AUTOMATION:
        if (arguments != nullptr && arguments->getCount() > 0)
            setIsPlayingClipAutomation(arguments->getBool(0));
        break;
    case REPORT_TOUCH_BY_CONTROLLER_BEGINS:
        beginTouchByController();
        break;
    case REPORT_TOUCH_BY_CONTROLLER_ENDS:
        endTouchByController();
        break;
    default:
        ValueAtomBase::onMessage(message, arguments);
        break;
    }
}

} // namespace mvr::core
