/*
 * Passes a switch's value between the model and its node: a set value is stored by the base and
 * then sent on as SET_VALUE. It also creates the node and names the processor its voices run.
 */
#include "src/main/model-cpp/atoms/values/BooleanValueAtom.h"

#include "model-gen/mavro_core/SpecialBooleanValueAtomBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/ValueProcessors.h"

namespace mvr::core {

void BooleanValueAtom::doSetValue(bool value) {
    BooleanValueAtomBase::doSetValue(value);
    sendMessage(SET_VALUE, engine::Arguments::createWithBool(value)->addBool(isAssigningPreset()));
}

void BooleanValueAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The report is stored through the base's doSetValue, since this class's own would send the
    // value straight back to the node.
    takeValueReport<bool>(*this, message, arguments, [this](bool value) { BooleanValueAtomBase::doSetValue(value); });
    BooleanValueAtomBase::onMessage(message, arguments);
}

bool BooleanValueAtom::shouldCreateProcessors() const {
    return dynamic_cast<SpecialBooleanValueAtomBase const*>(this) == nullptr;
}

engine::ProcessorCreator BooleanValueAtom::getProcessorCreator() const {
    if (!shouldCreateProcessors())
        return engine::ProcessorCreator();
    return engine::processorCreator<BooleanValueAtomProcessor>();
}

EngineObjectNode* BooleanValueAtom::doCreateNode() {
    return new BooleanValueAtomNode(this);
}

} // namespace mvr::core
