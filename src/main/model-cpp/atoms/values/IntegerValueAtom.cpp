/*
 * Keeps a whole number in the model and in step with its engine node: a new value goes out as a
 * message, and a value the node reports comes back through onMessage.
 */
#include "src/main/model-cpp/atoms/values/IntegerValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/model-cpp/atoms/values/IntegerValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/ValueProcessors.h"

namespace mvr::core {

void IntegerValueAtom::doSetValue(int32_t value) {
    IntegerValueAtomBase::doSetValue(value);
    sendMessage(SET_VALUE, engine::Arguments::createWithIntBool(value, isAssigningPreset()));
}

void IntegerValueAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The report is stored with the base's setter, because this class's own doSetValue would send
    // the value back to the node.
    takeValueReport<int32_t>(*this, message, arguments,
                             [this](int32_t value) { IntegerValueAtomBase::doSetValue(value); });
    IntegerValueAtomBase::onMessage(message, arguments);
}

engine::ProcessorCreator IntegerValueAtom::getProcessorCreator() const {
    return engine::processorCreator<AbstractIntegerValueAtomProcessor>();
}

EngineObjectNode* IntegerValueAtom::doCreateNode() {
    return new IntegerValueAtomNode(this);
}

} // namespace mvr::core
