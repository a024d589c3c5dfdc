/*
 * Compares the magnitude of each input sample with two levels and writes a bool event when the
 * gate's state flips. mGateOpen and mHoldCounter live across chunks, so a hold begun in one chunk
 * can end in a later one. processf clears the outport before it scans, which leaves in it just the
 * flips of the current chunk, in time order.
 */
#include "src/main/model-cpp/atoms/dynamics/GateDetectorAtomProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/atoms/AtomInputs.h"

#include <algorithm>
#include <cmath>

namespace mvr::common_atoms {

GateDetectorAtomProcessor::GateDetectorAtomProcessor(engine::ProcessorSpecification const& spec,
                                                     engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
    putGate(0, false);
}

engine::ProcessableAndProcessFunc GateDetectorAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &GateDetectorAtomProcessor::processf);
}

void GateDetectorAtomProcessor::putGate(engine::time_fx1616 time, bool open) {
    auto* outport = static_cast<engine::EventOutport*>(getOutport(0));
    if (outport == nullptr)
        return;
    engine::BoolEvent event;
    event.time = time;
    event.value = open;
    static_cast<engine::EventBuffer<engine::BoolEvent>*>(outport->getEventBuffer())->addEvent(event);
}

void GateDetectorAtomProcessor::processf(engine::Context const* context) {
    auto* outport = dynamic_cast<engine::DiscreteParameterOutport*>(getOutport(0));
    if (outport == nullptr)
        return;
    outport->clear();
    auto const* signal = dynamic_cast<engine::AudioInport const*>(getInport(0));
    engine::AudioBuffer const* buffer = signal ? signal->getBuffer() : nullptr;
    if (buffer == nullptr)
        return;
    // Both levels and the hold time are read once here and then apply to the whole chunk.
    float opening = firstSampleValue(*this, 1), closing = firstSampleValue(*this, 2);
    // The hold time arrives as a float, which holds 0.01 s as 479.99998 frames at 48 kHz: a product
    // within a thousandth of a frame of a whole count is taken as that count before truncating.
    double holdFrames = double(firstSampleValue(*this, 3)) * context->getSampleRate() + 1e-3;
    // The cast to int32_t is undefined for NaN or a value out of range, so a non-finite product
    // becomes 0 and the rest is clamped first.
    int32_t hold = int32_t(std::clamp(std::isfinite(holdFrames) ? holdFrames : 0.0, 0.0, 2147483647.0));
    // The state serves as the index step: with 0, every frame reads the first sample.
    unsigned stride = unsigned(buffer->state);
    for (unsigned i = 0; i < context->getLen(); ++i) {
        float x = std::fabs(buffer->data()[size_t(i) * stride]);
        if (!mGateOpen) {
            if (x > opening) {
                mGateOpen = true;
                mHoldCounter = hold;
                putGate(engine::time_fx1616(i * 256), true);
            }
        } else if (x > opening) {
            // A level between closing and opening takes neither branch and leaves the counter as
            // it stands, so the samples counted below closing need not be consecutive.
            mHoldCounter = hold;
        } else if (x < closing) {
            // With a hold of 3, two samples below closing count 3 down to 1 and the third closes
            // the gate; a hold of 0 or 1 closes at the first.
            if (mHoldCounter <= 1) {
                mGateOpen = false;
                putGate(engine::time_fx1616(i * 256), false);
            } else {
                --mHoldCounter;
            }
        }
    }
}

} // namespace mvr::common_atoms
