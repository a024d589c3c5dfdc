/*
 * Keeps the time signature of the model and that of its node in step. The setters end in
 * sendSignature, which rereads all the fields and sends them together, even when nothing changed.
 * In the other direction, onMessage stores a signature that the node reports.
 */
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtomNode.h"
#include "src/main/model-cpp/transport/Transport.h"

#include <cmath>

namespace mvr::core {

void TimeSignatureValueAtom::sendSignature() {
    // The node reads these slots by position and ignores a message with fewer than five, so the
    // order must match its onMessage.
    auto* arguments = engine::Arguments::createWithInt(getValue());
    arguments->addBeatTime(beatsToBeatTime(getStartTime()))
        ->addInt(getStartMeasure())
        ->addInt(getStartTicks())
        ->addBool(isAssigningPreset());
    sendMessage(SET_VALUE, arguments);
}

void TimeSignatureValueAtom::doSetValue(int32_t value) {
    if (value != getValue())
        TimeSignatureValueAtomBase::doSetValue(value);
    sendSignature();
}

void TimeSignatureValueAtom::doSetStartTime(double startTime) {
    // A NaN on either side counts as unordered and is not stored, but the message still goes out.
    if (!std::isunordered(startTime, getStartTime()) && startTime != getStartTime())
        TimeSignatureValueAtomBase::doSetStartTime(startTime);
    sendSignature();
}

void TimeSignatureValueAtom::doSetStartMeasure(int32_t startMeasure) {
    if (startMeasure != getStartMeasure())
        TimeSignatureValueAtomBase::doSetStartMeasure(startMeasure);
    sendSignature();
}

void TimeSignatureValueAtom::doSetStartTicks(int32_t startTicks) {
    if (startTicks != getStartTicks())
        TimeSignatureValueAtomBase::doSetStartTicks(startTicks);
    sendSignature();
}

void TimeSignatureValueAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Beat times carry 32 fractional bits: 4.5 beats arrive as 19327352832 and divide back to 4.5.
    if (message == TimeSignatureValueAtomNode::REPORT_SIGNATURE && arguments != nullptr && arguments->getCount() >= 5)
        setValueFromAutomationPlayback(arguments->getInt(0), double(arguments->getBeatTime(1)) / 4294967296.0,
                                       arguments->getInt(2), arguments->getInt(3), arguments->getBool(4));
    TimeSignatureValueAtomBase::onMessage(message, arguments);
}

EngineObjectNode* TimeSignatureValueAtom::doCreateNode() {
    return new TimeSignatureValueAtomNode(this);
}

} // namespace mvr::core
