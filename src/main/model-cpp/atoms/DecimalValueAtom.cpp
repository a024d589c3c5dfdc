/*
 * Sends the parameter's value to its node and takes back what the node reports. Automation
 * playback and engine-side sets arrive as separate messages and are stored by different routes.
 */
#include "src/main/model-cpp/atoms/DecimalValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/DecimalValueAtomNode.h"

#include <cmath>

namespace mvr::core {

void DecimalValueAtom::doSetValue(double value) {
    // A NaN on either side makes the two unordered, so nothing is stored, yet the message still
    // goes out; the node ignores a NaN.
    if (!std::isunordered(getValue(), value) && getValue() != value)
        DecimalValueAtomBase::doSetValue(value);
    sendMessage(SET_VALUE, engine::Arguments::createWithDouble(value)->addBool(isAssigningPreset()));
}

void DecimalValueAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The reports carry a double first; anything else is not one of them.
    bool const hasValue =
        arguments != nullptr && arguments->getCount() >= 1 && arguments->getSlotType(0) == engine::Arguments::DOUBLE;
    if (hasValue && message == REPORT_AUTOMATION_VALUE) {
        setValueFromAutomationPlayback(arguments->getDouble(0));
    } else if (hasValue && message == REPORT_ENGINE_VALUE) {
        double const value = arguments->getDouble(0);
        setDocumentValueFromEngine(value, getReportingController(arguments));
        // The base setter is called directly because this class's own doSetValue would send the
        // reported value back to the node as a new SET_VALUE.
        DecimalValueAtomBase::doSetValue(value);
    }
    DecimalValueAtomBase::onMessage(message, arguments);
}

EngineObjectNode* DecimalValueAtom::doCreateNode() {
    return new DecimalValueAtomNode(this);
}

} // namespace mvr::core
