/*
 * Does the processing for several small atoms: boolean not and select, which forward to the
 * buffer's own operations, integer events to boolean events, amplitudes to a ranged logarithm, and
 * beats to seconds. The three processors build their ports in their constructors. The event
 * converter also caches its port pointers there and keeps a first-write flag between blocks, while
 * the two signal converters look their outports up in each block and skip missing ones.
 */
#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/include/engine/vector/VectorMath.h"
#include "src/main/model-cpp/atoms/math/LinearToRangedLogAtom.h"

#include <algorithm>
#include <cmath>

namespace mvr::common_atoms {

// --- Not (audio thread) ---

void NotFunction::apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames) {
    out.NOTTo(in, frames);
}

// --- Select (audio thread) ---

void SelectOperation::apply(engine::AudioBuffer& out, engine::AudioBuffer const& in0, engine::AudioBuffer const& in1,
                            engine::AudioBuffer const& in2, uint32_t frames) {
    out.SELECTTo(in0, in1, in2, frames);
}

// --- Integer to boolean ---

IntToBoolAtomProcessor::IntToBoolAtomProcessor(engine::ProcessorSpecification const& spec,
                                               engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
    // The ports exist only after createPorts, so the pointers are taken last. They are null when a
    // port is missing or of another type, which processf checks for.
    mInput = numInports() > 0 ? dynamic_cast<engine::EventInport*>(getInport(0)) : nullptr;
    mOutput = numOutports() > 0 ? dynamic_cast<engine::DiscreteParameterOutport*>(getOutport(0)) : nullptr;
}

// Audio thread. The output list grows by doubling when a chunk brings more records than it holds.
void IntToBoolAtomProcessor::processf(engine::Context const*) {
    if (mOutput == nullptr)
        return;
    // Cleared before the input is checked, so that events of the previous block are not delivered
    // again when the input is missing or unconnected.
    mOutput->clear();
    if (mInput == nullptr || !mInput->isConnected())
        return;
    engine::EventBufferBase const* in = mInput->getEventBuffer();
    engine::EventBufferBase* out = mOutput->getEventBuffer();
    // The loop reads each record as an IntEvent, so with smaller records it would read past their
    // end.
    if (in == nullptr || out == nullptr || in->getRecordSize() < sizeof(engine::IntEvent))
        return;
    for (unsigned int i = 0; i < in->getCount(); ++i) {
        auto const* event = static_cast<engine::IntEvent const*>(in->getRecord(i));
        // Records with a negative time pass only while the first-write flag is set, and the first
        // record written clears it. With the flag set, records at times -1, -1 and 5 give two
        // outputs, the first and the third.
        if (event->time < 0 && !mFirstWrite)
            continue;
        engine::BoolEvent record;
        record.time = event->time;
        record.value = event->value != 0;
        out->appendRecord(&record);
        mFirstWrite = false;
    }
}

// --- Linear to ranged logarithm ---

LinearToRangedLogAtomProcessor::LinearToRangedLogAtomProcessor(engine::ProcessorSpecification const& spec,
                                                               engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mRange(60.0f) {
    createPorts(spec, env);
    updateNeedProcess();
    // The atom's range replaces the initial 60 dB only if the component really is a
    // LinearToRangedLogAtom.
    if (auto const* atom = dynamic_cast<LinearToRangedLogAtom const*>(spec.getComponent()))
        mRange = float(atom->getRangeInDecibels());
}

// Audio thread.
void LinearToRangedLogAtomProcessor::processf(engine::Context const* context) {
    uint32_t const n = context->getLen();
    unsigned int const pairs = std::min(numInports(), numOutports());
    // A span of no decibels (or a negative one, whose clamp bounds would cross) is the limit of a span
    // shrinking to 0: 1 from amplitude 1 up, 0 below, instead of the NaN that the division gives.
    bool const degenerate = !(mRange > 0.0f);
    // The lower end of the range as an amplitude: 60 dB gives 10^(-60 x 0.05) = 0.001, and the
    // scale becomes -1 / ln(0.001), about 0.145.
    float const lowest = float(std::pow(10.0, -double(mRange) * 0.05));
    float const scale = -1.0f / std::log(lowest);
    for (unsigned int i = 0; i < pairs; ++i) {
        auto* outport = dynamic_cast<engine::AudioOutport*>(getOutport(i));
        engine::AudioBuffer* out = outport != nullptr ? outport->getBuffer() : nullptr;
        if (out == nullptr || out->getChannels() == 0)
            continue;
        engine::AudioBuffer const& in = inputOrSilence(*this, i, out->getChannels());
        // The signal is copied once and then worked on in place in the output, as the input is
        // const.
        out->copyTo(in, n);
        if (degenerate) {
            // Once clamped to 0 to 1, the floor leaves just two values: 0.99 gives 0, while 1.5 is
            // clamped to 1 and stays 1.
            out->limitRange(0.0f, 1.0f, n);
            applyToLanes(static_cast<void (*)(float const*, float*, int)>(&engine::floor), *out, *out, n);
            continue;
        }
        // The clamp has to come before the logarithm: it keeps zero and negative amplitudes away
        // from it and confines the result to 0 to 1.
        out->limitRange(lowest, 1.0f, n);
        applyToLanes(&engine::lnA21, *out, *out, n);
        // Computes 1 + scale x ln(x). For 60 dB, amplitude 0.001 gives 1 - 1 = 0, 0.1 gives about
        // 1 - 0.333 = 0.667, and 1 gives 1.
        out->MultiplyThenAdd(scale, 1.0f, n);
    }
}

// --- Beat time to time ---

BeattimeToTimeAtomProcessor::BeattimeToTimeAtomProcessor(engine::ProcessorSpecification const& spec,
                                                         engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
}

// Audio thread. Without a tempo (none known yet) the factor is 0, not infinity.
void BeattimeToTimeAtomProcessor::processf(engine::Context const* context) {
    auto* outport = numOutports() > 0 ? dynamic_cast<engine::AudioOutport*>(getOutport(0)) : nullptr;
    engine::AudioBuffer* out = outport != nullptr ? outport->getBuffer() : nullptr;
    if (out == nullptr || out->getChannels() == 0)
        return;
    // The tempo is read once per call, so a single factor applies to the whole block.
    double const tempo = context->getTempoAt(0);
    // At 120 beats per minute the factor is 60 / 120 = 0.5, so a length of 4 beats becomes 2
    // seconds.
    float const secondsPerBeat = tempo > 0.0 ? float(60.0 / tempo) : 0.0f;
    out->mulTo(inputOrSilence(*this, 0, out->getChannels()), secondsPerBeat, context->getLen());
}

} // namespace mvr::common_atoms
