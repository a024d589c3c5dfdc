/*
 * Runs an envelope in steps of four samples and reports as bool events when it becomes active or
 * falls silent. For each chunk, processf first emits the samples left over from the previous one,
 * then per step applies the gate events, moves the level towards the target of the current stage
 * and writes a ramp from the old level to the new one. Level, held gate, stage flag and leftover
 * samples are members, so an envelope runs on across chunk borders; stopProcessing resets them
 * together.
 */
#include "src/main/cpp/processor/AnalogAdsrProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

namespace {

// The outport must hold bool events, as the cast is unchecked; time is a sample position times
// 256.
void putActivity(DiscreteParameterOutport* outport, time_fx1616 time, bool value) {
    BoolEvent event;
    event.time = time;
    event.value = value;
    static_cast<EventBuffer<BoolEvent>*>(outport->getEventBuffer())->addEvent(event);
}

} // namespace

AnalogAdsrProcessor::AnalogAdsrProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mRate(int32_t(spec.localSamplerate(env))) {
    init(spec, env);
    // Leaves a first value of false in the outport, matching the initial mActive, because processf
    // reports changes only.
    if (auto* active = static_cast<DiscreteParameterOutport*>(getOutport(1)))
        putActivity(active, 0, false);
}

ProcessableAndProcessFunc AnalogAdsrProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &AnalogAdsrProcessor::processf);
}

void AnalogAdsrProcessor::stopProcessing() {
    DynamicPortsProcessor::stopProcessing();
    mLevel = mPreviousLevel = mHeldGate = mLastOutput = 0;
    mAttackOver = false;
    mCarriedCount = 0;
    std::fill(mCarried, mCarried + STEP - 1, 0.0f);
    // The false event is needed only when an active envelope is cut off; clearing first makes it
    // the sole event in the buffer.
    if (mActive) {
        auto* active = static_cast<DiscreteParameterOutport*>(getOutport(1));
        active->getEventBuffer()->clear();
        putActivity(active, 0, false);
        mActive = false;
    }
}

void AnalogAdsrProcessor::calc_coefficients(float* attackCoef, float* decayCoef, float* sustainSquared,
                                            float* releaseCoef, float const* attack, float const* decay,
                                            float const* sustain, float const* release, unsigned const* strides,
                                            int steps) const {
    // Subtracting the log inside the exponent scales by 4 / rate without a division per value: at
    // 48000 Hz a parameter of 0 gives e^6 / 12000, about 0.034, and 1 gives e^-2 / 12000, about
    // 0.000011.
    float g = std::log(float(mRate) / float(STEP));
    for (int j = 0; j < steps; ++j) {
        attackCoef[j] = std::exp(6.0f - 8.0f * attack[size_t(j) * strides[0]] - g);
        decayCoef[j] = std::exp(6.0f - 8.0f * decay[size_t(j) * strides[1]] - g);
        float s = sustain[size_t(j) * strides[2]];
        sustainSquared[j] = s * s;
        releaseCoef[j] = std::exp(6.0f - 8.0f * release[size_t(j) * strides[3]] - g);
    }
}

void AnalogAdsrProcessor::processf(Context const* context) {
    auto* envelopeOut = static_cast<AudioOutport*>(getOutport(0));
    auto* activeOut = static_cast<DiscreteParameterOutport*>(getOutport(1));
    AudioBuffer* out = envelopeOut->getBuffer();
    AudioBuffer const* parameters[4];
    for (unsigned p = 0; p < 4; ++p)
        parameters[p] = static_cast<AudioInport const*>(getInport(1 + p))->getBuffer();
    activeOut->clear();
    if (out == nullptr || std::any_of(parameters, parameters + 4, [](AudioBuffer const* b) { return !b; }))
        return;
    int frames = int(std::min(context->getLen(), out->getFrames()));
    float* dst = out->data();
    // The samples computed by the last step of the previous chunk come first.
    int offset = std::min(mCarriedCount, frames);
    std::copy(mCarried, mCarried + offset, dst);
    // If the chunk is shorter than the leftovers, the rest moves to the front: 3 carried and 2
    // frames leave 1 carried and no step to compute.
    std::copy(mCarried + offset, mCarried + mCarriedCount, mCarried);
    mCarriedCount -= offset;
    int remaining = frames - offset;
    // Rounded up, so the last step may overshoot: 10 frames without leftovers take 3 steps, or 12
    // samples, of which 2 are carried.
    int steps = (remaining + STEP - 1) / STEP;

    auto const* gate = static_cast<DiscreteParameterInport const*>(getInport(0));
    EventBufferBase const* gateEvents = gate->isConnected() ? gate->getEventBuffer() : nullptr;
    unsigned gateCount = gateEvents ? gateEvents->getCount() : 0;
    unsigned nextGate = 0;
    // The held gate after all of this chunk's events decides when the envelope falls silent.
    float finalGate = mHeldGate;
    for (unsigned e = 0; e < gateCount; ++e)
        finalGate = static_cast<BoolEvent const*>(gateEvents->getRecord(e))->value ? GATE_ON : 0.0f;

    unsigned strides[4];
    for (unsigned p = 0; p < 4; ++p)
        strides[p] = unsigned(parameters[p]->state);
    float attackCoef[COEFFICIENT_STEPS], decayCoef[COEFFICIENT_STEPS], sustainTarget[COEFFICIENT_STEPS],
        releaseCoef[COEFFICIENT_STEPS];
    float v = mLevel, p = mPreviousLevel;
    for (int first = 0; first < steps; first += COEFFICIENT_STEPS) {
        int count = std::min(COEFFICIENT_STEPS, steps - first);
        calc_coefficients(
            attackCoef, decayCoef, sustainTarget, releaseCoef, parameters[0]->data() + size_t(first) * strides[0],
            parameters[1]->data() + size_t(first) * strides[1], parameters[2]->data() + size_t(first) * strides[2],
            parameters[3]->data() + size_t(first) * strides[3], strides, count);
        for (int s = 0; s < count; ++s) {
            int j = first + s;
            int stepStart = offset + j * STEP;
            float stepGate = mHeldGate;
            bool applied = false;
            // An event counts for the whole step it falls in. The first real change sets stepGate
            // and later ones only mHeldGate, so an on and off within one step still gives one step
            // with the gate on.
            while (nextGate < gateCount && gateEvents->getTimeAt(nextGate) < time_fx1616((stepStart + STEP) * 256)) {
                mHeldGate = static_cast<BoolEvent const*>(gateEvents->getRecord(nextGate))->value ? GATE_ON : 0.0f;
                // The carried value of the previous chunk restates the held gate; it is no change of this
                // step.
                bool carried = gateEvents->getTimeAt(nextGate) == INT_MIN;
                if (!applied)
                    stepGate = mHeldGate;
                applied = applied || !carried;
                ++nextGate;
            }
            // p is the level one step before v, which delays the handover. The flag then holds
            // until a step with the gate off, so a level sinking below 1.0 does not restart the
            // attack.
            mAttackOver = mAttackOver || p > 1.0f;
            float attackTarget = mAttackOver ? 0.0f : stepGate;
            if (stepGate == 0.0f)
                mAttackOver = false;
            float decayTarget = mAttackOver ? sustainTarget[s] : GATE_ON;
            // While the level lies between 0 and GATE_ON, at most one of the three terms is
            // nonzero: attack only raises, decay and release only lower. A level below the sustain
            // target once the attack is over therefore stays where it is.
            float next = v + std::max(attackTarget - v, 0.0f) * attackCoef[s] +
                         std::min(decayTarget - v, 0.0f) * decayCoef[s] + std::min(stepGate - v, 0.0f) * releaseCoef[s];
            float samples[STEP];
            for (int k = 0; k < STEP; ++k)
                samples[k] = next * shared_constants::ramp_new_weights[k] +
                             mLastOutput * shared_constants::ramp_previous_weights[k];
            for (int k = 0; k < STEP; ++k) {
                // mCarriedCount is 0 whenever a step runs, so at most STEP - 1 samples of the last
                // step are carried and they fit the array.
                if (stepStart + k < frames)
                    dst[stepStart + k] = samples[k];
                else
                    mCarried[mCarriedCount++] = samples[k];
            }
            mLastOutput = next;
            // If the gate is still on in this step but off by the end of the chunk, a sustain of 0
            // would otherwise report silence too early.
            float shown = mAttackOver && stepGate != 0.0f ? 1.0f : next;
            if (mActive && shown <= ACTIVE_THRESHOLD && finalGate == 0.0f) {
                putActivity(activeOut, time_fx1616(stepStart * 256), false);
                mActive = false;
            } else if (!mActive && (shown > ACTIVE_THRESHOLD || finalGate > 0.0f)) {
                putActivity(activeOut, time_fx1616(stepStart * 256), true);
                mActive = true;
            }
            p = v;
            v = next;
        }
    }
    // Gate events past the last step only update the held gate.
    for (; nextGate < gateCount; ++nextGate)
        mHeldGate = static_cast<BoolEvent const*>(gateEvents->getRecord(nextGate))->value ? GATE_ON : 0.0f;
    mLevel = v;
    mPreviousLevel = p;
    out->afterWrite(false);
}

} // namespace engine
