/*
 * Carries an integer value both ways: a value set on the model goes to the node as SET_VALUE, and
 * values reported by the engine are taken over in onMessage().
 */
#include "src/main/model-cpp/atoms/IntegerValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/IntegerValueAtomNode.h"

namespace mvr::core {

void IntegerValueAtom::doSetValue(int32_t value) {
    IntegerValueAtomBase::doSetValue(value);
    sendMessage(SET_VALUE, engine::Arguments::createWithIntBool(value, isAssigningPreset()));
}

void IntegerValueAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (auto const report = getValueReport<int32_t>(message, arguments)) {
        if (report->report == REPORT_AUTOMATION_VALUE) {
            setValueFromAutomationPlayback(report->value);
        } else {
            setDocumentValueFromEngine(report->value, report->control);
            // Calls the base setter directly, because this class's doSetValue() would send the
            // value straight back to the node.
            IntegerValueAtomBase::doSetValue(report->value);
        }
    }
    IntegerValueAtomBase::onMessage(message, arguments);
}

EngineObjectNode* IntegerValueAtom::doCreateNode() {
    return new IntegerValueAtomNode(this);
}

} // namespace mvr::core
