/*
 * Turns the atoms' constants into audio or events. Each processor copies the constant from its
 * atom when it is made and takes later values through onMessage. The value and discrete processors
 * disable themselves once their output is settled, and a message wakes them; add and multiply
 * combine the constant with their input on each chunk.
 */
#include "src/main/model-cpp/atoms/constants/ConstantValueProcessors.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/constants/ConstantAtom.h"
#include "src/main/model-cpp/atoms/constants/ConstantBooleanValueAtom.h"
#include "src/main/model-cpp/atoms/constants/ConstantIntegerValueAtom.h"

#include <algorithm>

namespace mvr::common_atoms {

namespace {

constexpr engine::PortType INT_PARAMETER_PORT = 24;
constexpr engine::PortType BOOL_PARAMETER_PORT = 25;
constexpr unsigned int EVENT_CAPACITY = 32;

// Guards the reads of argument 0, so a message without a value changes nothing.
bool hasValue(engine::Arguments const* arguments) {
    return arguments != nullptr && arguments->getCount() > 0;
}

// Narrows the atom's double to float; a component of another type gives 0.
float constantOf(engine::ProcessorSpecification const& spec) {
    auto const* atom = dynamic_cast<ConstantAtom const*>(spec.getComponent());
    return atom ? float(atom->getConstantValue()) : 0.0f;
}

// Maps a value type to its atom, event, port type and message getter, so one template serves both
// integers and booleans.
template <typename Value>
struct Discrete;

template <>
struct Discrete<int32_t> {
    using Atom = ConstantIntegerValueAtom;
    using Event = engine::IntEvent;
    static constexpr engine::PortType PORT = INT_PARAMETER_PORT;
    static int32_t of(engine::Arguments const* arguments) { return arguments->getInt(0); }
};

template <>
struct Discrete<bool> {
    using Atom = ConstantBooleanValueAtom;
    using Event = engine::BoolEvent;
    static constexpr engine::PortType PORT = BOOL_PARAMETER_PORT;
    static bool of(engine::Arguments const* arguments) { return arguments->getBool(0); }
};

// Wakes a processor that switched itself off, so that its next chunk runs.
void wake(engine::Processable& processor) {
    if (processor.isDisabled()) {
        processor.setDisabled(false);
        processor.reconfigureAndNotifyParent();
    }
}

// The parent is notified only when the state really changes, so repeated calls do not reconfigure
// again.
void sleep(engine::Processable& processor) {
    if (!processor.isDisabled()) {
        processor.setDisabled(true);
        processor.reconfigureAndNotifyParent();
    }
}

} // namespace

ConstantValueProcessor::ConstantValueProcessor(engine::ProcessorSpecification const& spec,
                                               engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mValue(constantOf(spec)) {}

void ConstantValueProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id != MESSAGE_SET_VALUE || !hasValue(arguments))
        return;
    // The value is set before waking, so the chunk that follows writes the new one.
    mValue = float(arguments->getDouble(0));
    wake(*this);
}

// Audio thread.
void ConstantValueProcessor::processf(engine::Context const*) {
    engine::AudioBuffer* out = mOutport.getBuffer();
    // Fills just the pattern slots, whatever the chunk's length, since one value holds for all
    // frames.
    std::fill_n(out->data(), engine::AudioBuffer::PATTERN_SLOTS, mValue);
    out->afterWrite(true);
    sleep(*this);
}

ConstantArithmeticProcessor::ConstantArithmeticProcessor(engine::ProcessorSpecification const& spec,
                                                         engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mValue(constantOf(spec)) {}

// Needs no wake: the add and multiply processors never disable themselves, so their next chunk
// uses the new value.
void ConstantArithmeticProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id == MESSAGE_SET_VALUE && hasValue(arguments))
        mValue = float(arguments->getDouble(0));
}

// Falls back to the null port's buffer with the output's channel count, so addTo and mulTo get a
// valid operand when there is no input buffer.
engine::AudioBuffer const& ConstantArithmeticProcessor::input() const {
    engine::AudioBuffer const* in = mInport.getBuffer();
    return in ? *in : *engine::AudioOutport::getNullPort(int(mOutport.getBuffer()->getChannels()))->getBuffer();
}

// Audio thread.
void ConstantAddProcessor::processf(engine::Context const* context) {
    mOutport.getBuffer()->addTo(input(), mValue, context->getLen());
}

// Audio thread.
void ConstantMultiplyProcessor::processf(engine::Context const* context) {
    mOutport.getBuffer()->mulTo(input(), mValue, context->getLen());
}

template <typename Value>
DiscreteConstantProcessor<Value>::DiscreteConstantProcessor(engine::ProcessorSpecification const& spec,
                                                            engine::ProcessorEnvironment const&)
    : engine::FixedPortsProcessor<DiscreteConstantProcessor<Value>>(spec),
      mOutport(Discrete<Value>::PORT, EVENT_CAPACITY), mValue() {
    if (auto const* atom = dynamic_cast<typename Discrete<Value>::Atom const*>(spec.getComponent()))
        mValue = atom->getConstantValue();
}

template <typename Value>
void DiscreteConstantProcessor<Value>::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id != MESSAGE_SET_VALUE || !hasValue(arguments))
        return;
    // Two messages before a chunk leave one event, with the later value.
    mValue = Discrete<Value>::of(arguments);
    mPending = true;
    wake(*this);
}

// Audio thread.
template <typename Value>
void DiscreteConstantProcessor<Value>::processf(engine::Context const*) {
    // Clears first so that an event lasts one chunk. After a message with 5, the first chunk emits
    // 5 at time 0 and stays awake; the second clears it, finds nothing pending and sleeps.
    // Sleeping straight after the append would leave the old event in the outport.
    mOutport.clear();
    if (!mPending)
        return sleep(*this);
    mPending = false;
    typename Discrete<Value>::Event event;
    event.time = 0;
    event.value = mValue;
    mOutport.getEventBuffer()->appendRecord(&event);
}

// The template's members are defined in this file, so other files can link only against these two
// instantiations.
template class DiscreteConstantProcessor<int32_t>;
template class DiscreteConstantProcessor<bool>;

} // namespace mvr::common_atoms
