/*
 * Passes automation settings from the model to its node and applies the node's reports to the
 * model. Setters store the attribute before sending, while onMessage turns reports into attribute
 * updates or touch calls and leaves other messages to the base class.
 */
#include "src/main/model-cpp/atoms/ValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/hardware/HardwareControl.h"

namespace mvr::core {

bool isAssigningPreset() {
    return MavroDocument::isAssigningPresetToADevice();
}

HardwareControl* ValueAtom::getReportingController(engine::Arguments const* arguments) {
    // The slot's type is checked before its pointer is read, since the static_cast below cannot
    // detect a wrong one. A null node, or one whose model object is not a HardwareControl, also
    // gives null.
    if (arguments == nullptr || arguments->getCount() < 2 ||
        arguments->getSlotType(1) != engine::Arguments::NODE_POINTER)
        return nullptr;
    auto const* node = static_cast<EngineObjectNode const*>(arguments->doGetNodePointer(1));
    return node != nullptr ? dynamic_cast<HardwareControl*>(const_cast<EngineObject*>(node->getModelObject()))
                           : nullptr;
}

void ValueAtom::doSetHasTrackAutomation(bool hasTrackAutomation) {
    ValueAtomBase::doSetHasTrackAutomation(hasTrackAutomation);
    // Without a node the attribute alone keeps the value.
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

void ValueAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case REPORT_MANUAL_OVERRIDE:
        // A report without its value is ignored, leaving the attribute as it was.
        if (arguments != nullptr && arguments->getCount() > 0)
            setIsManualOverride(arguments->getBool(0));
        break;
    case REPORT_PLAYING_CLIP_AUTOMATION:
        if (arguments != nullptr && arguments->getCount() > 0)
            setIsPlayingClipAutomation(arguments->getBool(0));
        break;
    case REPORT_TOUCH_BY_CONTROLLER_BEGINS:
        // Touch reports need no arguments; the message number says it all.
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
