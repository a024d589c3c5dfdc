#include "src/main/model-cpp/atoms/ValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/document/MavroDocument.h"

namespace mvr::core {

bool isAssigningPreset() {
    return MavroDocument::isAssigningPresetToADevice();
}

void ValueAtom::doSetHasTrackAutomation(bool hasTrackAutomation) {
    ValueAtomBase::doSetHasTrackAutomation(hasTrackAutomation);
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
        if (arguments != nullptr && arguments->getCount() > 0)
            setIsManualOverride(arguments->getBool(0));
        break;
    case REPORT_PLAYING_CLIP_AUTOMATION:
        if (arguments != nullptr && arguments->getCount() > 0)
            setIsPlayingClipAutomation(arguments->getBool(0));
        break;
    default:
        ValueAtomBase::onMessage(message, arguments);
        break;
    }
}

} // namespace mvr::core
