#include "src/main/model-cpp/atoms/IntegerValueAtom.h"

#include "src/main/cpp/core/Arguments.h"

namespace mvr::core {

void IntegerValueAtom::doSetValue(int32_t value) {
    IntegerValueAtomBase::doSetValue(value);
    sendMessage(SET_VALUE, engine::Arguments::createWithIntBool(value, isAssigningPreset()));
}

void IntegerValueAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The reports carry an int32 first; anything else is not one of them.
    bool const hasValue =
        arguments != nullptr && arguments->getCount() >= 1 && arguments->getSlotType(0) == engine::Arguments::INT;
    if (hasValue && message == REPORT_AUTOMATION_VALUE) {
        setValueFromAutomationPlayback(arguments->getInt(0));
    } else if (hasValue && message == REPORT_ENGINE_VALUE) {
        int32_t const value = arguments->getInt(0);
        setDocumentValueFromEngine(value, getReportingController(arguments));
        IntegerValueAtomBase::doSetValue(value);
    }
    IntegerValueAtomBase::onMessage(message, arguments);
}

} // namespace mvr::core
