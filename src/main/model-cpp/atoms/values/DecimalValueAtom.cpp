/*
 * Passes a continuous value between the model and its node: a set value goes out as SET_VALUE, and
 * a value the node reports is stored through the base, which keeps it from being sent back.
 */
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/ValueProcessors.h"

#include <cmath>

namespace mvr::core {

void DecimalValueAtom::doSetValue(double value) {
    // A NaN on either side leaves the stored value as it is; the node drops a NaN it is sent.
    if (!std::isunordered(getValue(), value) && getValue() != value)
        DecimalValueAtomBase::doSetValue(value);
    sendMessage(SET_VALUE, engine::Arguments::createWithDouble(value)->addBool(isAssigningPreset()));
}

void DecimalValueAtom::onMessage(unsigned int message, engine::Arguments const* arguments) {
    takeValueReport<double>(*this, message, arguments,
                            [this](double value) { DecimalValueAtomBase::doSetValue(value); });
    DecimalValueAtomBase::onMessage(message, arguments);
}

engine::ProcessorCreator DecimalValueAtom::getProcessorCreator() const {
    return engine::processorCreator<DecimalValueProcessor>();
}

EngineObjectNode* DecimalValueAtom::doCreateNode() {
    return new DecimalValueAtomNode(this);
}

} // namespace mvr::core
