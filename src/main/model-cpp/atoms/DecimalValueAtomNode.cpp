/*
 * Turns the latest parameter value into a signal that is constant over each chunk. Values pass
 * through setCurrentValue, which drops NaN and applies the range, and wait in mPublishedValue
 * until processf writes them to the output buffer and shared memory. Automation values are
 * reported to the model separately, and only when they change.
 */
#include "src/main/model-cpp/atoms/DecimalValueAtomNode.h"

#include "model-gen/mavro_core/DecimalValueTypeBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/DecimalValueAtom.h"
#include "src/main/model-cpp/sequencer/FloatAutomationLaneSequencerChain.h"

#include <cmath>
#include <cstring>

namespace mvr::core {

DecimalValueAtomNode::DecimalValueAtomNode(ValueAtom const* atom, float initialValue)
    : ValueAtomNode(atom), mPublishedValue(initialValue), mModulatedValue(initialValue),
      mReportedValue(initialValue), mOutput(MAX_CHUNK_FRAMES, 1) {
    // Fills the output at once, so that a reader coming before the first processf finds the
    // initial value.
    mOutput.getBuffer()->afterCompressedWrite<1>(&initialValue);
}

DecimalValueAtomNode::DecimalValueAtomNode(DecimalValueAtom const* atom)
    : DecimalValueAtomNode(atom, atom ? float(atom->getValue()) : 0.0f) {
    if (atom == nullptr)
        return;
    if (auto const* type = dynamic_cast<DecimalValueTypeBase const*>(atom->getValueType())) {
        // An empty or reversed range is not taken over: both bounds stay 0, which setCurrentValue
        // treats as no range.
        if (type->getMin() < type->getMax()) {
            mMin = type->getMin();
            mMax = type->getMax();
        }
        if (type->getValueOrigin() != nullptr)
            mValueOrigin = type->getValueOrigin()->getId();
    }
    // The delegated constructor wrote the value before the range was known. It is clamped now and
    // the output rewritten: with a range of 0 to 1, a stored 1.5 starts as 1.
    setCurrentValue(float(atom->getValue()));
    float const value = mPublishedValue;
    mOutput.getBuffer()->afterCompressedWrite<1>(&value);
}

void DecimalValueAtomNode::setCurrentValue(float value) {
    // NaN must be caught before the clamp: fmax returns its other operand for a NaN, so the
    // parameter would jump to its minimum. Without a range the NaN itself would reach the output.
    if (std::isnan(value))
        return;
    if (mMin < mMax)
        value = float(std::fmin(std::fmax(double(value), mMin), mMax));
    mPublishedValue = value;
}

void DecimalValueAtomNode::reportAutomationValue(float value) {
    if (value == mReportedValue)
        return;
    // Remembered even when there is no model object, so the comparison above works the same for
    // nodes built in place.
    mReportedValue = value;
    // A node built in place has no model object to tell.
    if (getModelObject() != nullptr)
        sendMessage(ValueAtom::REPORT_AUTOMATION_VALUE, engine::Arguments::createWithDouble(double(value)));
}

AutomationLaneSequencerChainBase* DecimalValueAtomNode::createCompatibleSequencerChain() const {
    return new FloatAutomationLaneSequencerChain<DecimalValueAtomNode>();
}

void DecimalValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == ValueAtom::SET_VALUE && arguments != nullptr && arguments->getCount() > 0) {
        setCurrentValue(float(arguments->getDouble(0)));
        return;
    }
    ValueAtomNode::onMessage(message, arguments);
}

engine::ProcessableAndProcessFunc DecimalValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &DecimalValueAtomNode::processf);
}

engine::Outport* DecimalValueAtomNode::getOutport(unsigned int) {
    // The index is ignored: whichever outport is asked for, the answer is the one value signal.
    return &mOutput;
}

void DecimalValueAtomNode::processf(engine::Context const*) {
    float const value = mPublishedValue;
    // A compressed write stores one value for the whole chunk instead of filling every sample.
    mOutput.getBuffer()->afterCompressedWrite<1>(&value);
    if (void* record = getSharedMemoryValueLocation(sizeof(float)))
        std::memcpy(record, &value, sizeof(float));
}

} // namespace mvr::core
