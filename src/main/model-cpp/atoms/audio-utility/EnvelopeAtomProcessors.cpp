/*
 * Renders two event-driven envelopes into audio buffers. The AHDSR processor is a stage machine
 * that moves in groups of four frames: gate events pick the stage, the phase runs from 0 to 1
 * through it, and the level ramps to each group's target, while a second output reports when the
 * envelope is active. The exponential decay works frame by frame, rising to the value of a trigger
 * and then falling. Both read their events through EventsOfChunk, keep their level between chunks
 * and clear the output early when they are silent with no event waiting.
 */
#include "src/main/model-cpp/atoms/audio-utility/EnvelopeAtomProcessors.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace mvr::common_atoms {

namespace {

// The first frame of an input's chunk (the constant of a compressed one); 0 without a signal.
float firstValue(engine::AudioBuffer const* buffer) {
    return buffer == nullptr ? 0.0f : buffer->data()[0];
}

// The state serves as the stride: 0 for a compressed buffer, which therefore gives its constant
// for any frame.
float valueAt(engine::AudioBuffer const* buffer, unsigned frame) {
    return buffer == nullptr ? 0.0f : buffer->data()[size_t(frame) * unsigned(buffer->state)];
}

// The phase advance per group of a stage that lasts `seconds`; a stage of no length (or none that makes
// sense: negative or NaN) ends in its first group.
double stageStep(double group, double seconds) {
    // With groups of 4 frames at 48000 Hz a stage of 10 ms advances by about 0.00833 and takes 120
    // groups. NaN fails the comparison and so ends up at 1.
    return seconds > 0 ? group / seconds : 1.0;
}

// The records of an event input in this chunk, without a discrete port's carried value (which restates the
// value in force and is no event).
struct EventsOfChunk {
    // An unconnected port gives a count of 0, so callers need no null check as long as they test
    // pending first.
    explicit EventsOfChunk(engine::EventInport const* inport) {
        buffer = inport != nullptr && inport->isConnected() ? inport->getEventBuffer() : nullptr;
        count = buffer != nullptr ? buffer->getCount() : 0;
        while (next < count && buffer->getTimeAt(next) == INT_MIN)
            ++next;
    }
    bool pendingBefore(engine::time_fx1616 end) const { return next < count && buffer->getTimeAt(next) < end; }
    bool pending() const { return next < count; }
    template <typename E>
    E const& take() {
        // Call this only after a pending test. The cast is unchecked, so E must be the record type
        // of the port.
        return *static_cast<E const*>(buffer->getRecord(next++));
    }
    engine::EventBufferBase const* buffer;
    unsigned count = 0;
    unsigned next = 0;
};

} // namespace

// --- AHDSR ---

AhdsrAtomProcessor::AhdsrAtomProcessor(engine::ProcessorSpecification const& spec,
                                       engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
    // Must follow createPorts, since putGate looks up output 1. It gives the gate output a defined
    // off state before any processing.
    putGate(0, false);
}

void AhdsrAtomProcessor::putGate(engine::time_fx1616 time, bool on) {
    auto* outport = static_cast<engine::EventOutport*>(getOutport(1));
    if (outport == nullptr || outport->getEventBuffer() == nullptr)
        return;
    engine::BoolEvent event;
    event.time = time;
    event.value = on;
    static_cast<engine::EventBuffer<engine::BoolEvent>*>(outport->getEventBuffer())->addEvent(event);
}

// Falls silent at once, without a release. If the gate output last reported on, its events are
// dropped and replaced by an off, so that receivers are not left with an open gate.
void AhdsrAtomProcessor::stopProcessing() {
    DynamicPortsProcessor::stopProcessing();
    mStage = IDLE;
    mPhase = 0;
    mLevel = 0;
    if (mGateOutput != 0) {
        auto* outport = static_cast<engine::EventOutport*>(getOutport(1));
        if (outport != nullptr && outport->getEventBuffer() != nullptr)
            outport->getEventBuffer()->clear();
        putGate(0, false);
        mGateOutput = 0;
    }
}

void AhdsrAtomProcessor::gateOn(engine::time_fx1616 time, double attackStep) {
    // A new gate while the envelope still sounds, for example in its release, sends no second on.
    if (mGateOutput == 0) {
        putGate(time, true);
        mGateOutput = 1;
    }
    // An attack too short to render starts at the hold; the level stays, the first group ramps from it.
    mStage = attackStep > 0.1 ? HOLD : ATTACK;
    mPhase = 0;
}

void AhdsrAtomProcessor::gateOff(engine::time_fx1616 time) {
    // The release starts from the level reached so far, even in mid-attack. The gate output stays
    // on until processf has finished the release.
    if (mLevel != 0) {
        mStage = RELEASE;
        mPhase = 0;
        mReleaseLevel = mLevel;
        return;
    }
    mStage = IDLE;
    mReleaseLevel = 0;
    // Already silent: no release to wait for. A gate output that reported on would otherwise stay on.
    if (mGateOutput != 0) {
        putGate(time, false);
        mGateOutput = 0;
    }
}

// Audio thread.
void AhdsrAtomProcessor::processf(engine::Context const* context) {
    auto* gateOut = static_cast<engine::EventOutport*>(getOutport(1));
    // Events of the previous chunk are removed before any early return; otherwise they would be
    // reported again.
    if (gateOut != nullptr && gateOut->getEventBuffer() != nullptr) {
        if (gateOut->isDiscrete())
            static_cast<engine::DiscreteParameterOutport*>(gateOut)->clear();
        else
            gateOut->getEventBuffer()->clear();
    }
    auto* outport = static_cast<engine::AudioOutport*>(getOutport(0));
    engine::AudioBuffer* out = outport != nullptr ? outport->getBuffer() : nullptr;
    if (out == nullptr)
        return;
    EventsOfChunk gate(static_cast<engine::EventInport const*>(getInport(0)));
    auto input = [this](unsigned index) {
        return static_cast<engine::AudioInport const*>(getInport(index))->getBuffer();
    };
    engine::AudioBuffer const* sustain = input(6);

    if (mStage == IDLE && !gate.pending()) {
        out->clear();
        return;
    }
    // With a constant sustain and no gate waiting the chunk is a plain copy. The level must still
    // be recorded, because gateOff starts the release from it.
    if (mStage == SUSTAIN && !gate.pending() && sustain != nullptr && sustain->isCompressed()) {
        out->copyTo(*sustain, context->getLen());
        mLevel = sustain->data()[0];
        return;
    }

    double const group = GROUP * context->getInvSampleRate();
    double const attackTime = firstValue(input(1));
    // Attacks of up to 1.1 ms become a full step, which makes gateOn skip the attack stage. At
    // 48000 Hz an attack of 2 ms gives about 0.0417, or 24 groups. Times and shapes are read once
    // per chunk, the sustain level once per group.
    double const attackStep = attackTime > 0.0011 ? group / attackTime : 1.0;
    float const attackShape = firstValue(input(2));
    double const holdStep = stageStep(group, firstValue(input(3)));
    double const decayStep = stageStep(group, firstValue(input(4)));
    float const decayShape = firstValue(input(5));
    double const releaseStep = stageStep(group, firstValue(input(7)));
    float const releaseShape = firstValue(input(8));

    unsigned const frames = std::min(context->getLen(), out->getFrames());
    unsigned const channels = out->getChannels();
    float* dst = out->data();
    // Each pass writes GROUP whole frames, so the chunk length has to be a multiple of GROUP.
    for (unsigned i = 0; i < frames; i += GROUP) {
        engine::time_fx1616 const start = engine::time_fx1616(i * 256);
        // Takes at most one event per group and applies it at the group's start: an event at frame
        // 6 acts from frame 4. A second one in the same group waits for the next.
        if (gate.pendingBefore(engine::time_fx1616((i + GROUP) * 256))) {
            if (gate.take<engine::BoolEvent>().value)
                gateOn(start, attackStep);
            else
                gateOff(start);
        }
        // Each stage ends exactly at its end point: the phase is not carried past 1.
        auto advance = [this](double step) { return std::min(float(mPhase + step), 1.0f); };
        float const s = valueAt(sustain, i);
        float target = 0;
        switch (mStage) {
        case ATTACK: {
            float const x = mPhase = advance(attackStep);
            // The curve keeps 0 and 1 in place and is applied twice. Shape 0 is a straight line;
            // shape 1 turns 0.5 into 0.75 and then 0.9375.
            auto shape = [attackShape](float v) { return v * (1 + attackShape - attackShape * v); };
            target = shape(shape(x));
            break;
        }
        case HOLD:
            mPhase = advance(holdStep);
            target = 1;
            break;
        case DECAY: {
            float const x = mPhase = advance(decayStep);
            // Falls from 1 to 0, bent twice like the attack, then is scaled to run from 1 down to
            // s. With shape 0 and s = 0.5 the midpoint is 0.75.
            float const y = (1 - x) * (1 + decayShape * x);
            float const z = y * (1 + decayShape - decayShape * y);
            target = z * (1 - s) + s;
            break;
        }
        case SUSTAIN:
            target = s;
            break;
        case RELEASE: {
            float const x = mPhase = advance(releaseStep);
            // The same falling curve, scaled so that it begins at the level held when the gate
            // closed and ends at 0.
            float const y = (1 + releaseShape * x) * (1 - x);
            target = (1 + releaseShape - releaseShape * y) * y * mReleaseLevel;
            break;
        }
        default:
            break;
        }
        float const previous = mLevel;
        // Steps evenly from the last level to the target, so stage changes and retriggers do not
        // jump: from 0 to 1 it gives 0.25, 0.5, 0.75, 1.
        float const ramp[GROUP] = {0.75f * previous + 0.25f * target, 0.5f * previous + 0.5f * target,
                                   0.25f * previous + 0.75f * target, target};
        for (unsigned k = 0; k < GROUP; ++k)
            for (unsigned c = 0; c < channels; ++c)
                dst[size_t(i + k) * channels + c] = ramp[k];
        mLevel = target;
        if (mPhase >= 1) {
            switch (mStage) {
            case ATTACK:
            case HOLD:
            case DECAY:
                // Relies on ATTACK, HOLD, DECAY and SUSTAIN having consecutive values in this
                // order. SUSTAIN never advances the phase, so it lasts until a gate event.
                mStage += 1;
                mPhase = 0;
                break;
            case RELEASE:
                mStage = IDLE;
                mPhase = 0;
                if (mGateOutput != 0) {
                    putGate(start, false);
                    mGateOutput = 0;
                }
                break;
            default:
                break;
            }
        }
    }
    out->afterWrite(false);
    // More gate events than groups: the rest change the state only.
    while (gate.pending()) {
        // The time has to be read before take, which moves on to the next record.
        engine::time_fx1616 const time = gate.buffer->getTimeAt(gate.next);
        if (gate.take<engine::BoolEvent>().value)
            gateOn(time, attackStep);
        else
            gateOff(time);
    }
}

// --- Exponential decay ---

ExponentialDecayAtomProcessor::ExponentialDecayAtomProcessor(engine::ProcessorSpecification const& spec,
                                                             engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), std::max(1u, spec.outPorts().numChannels(0))) {}

engine::Inport* ExponentialDecayAtomProcessor::getInport(unsigned int index) {
    switch (index) {
    case 0:
        return &mTrigger;
    case 1:
        return &mDecayTime;
    case 2:
        return &mAttackTime;
    default:
        return nullptr;
    }
}

// Starts silent and in the falling phase: a mask of all ones means falling, 0 means rising.
void ExponentialDecayAtomProcessor::startProcessing() {
    FixedPortsProcessor::startProcessing();
    mLevel = 0;
    mPeak = 0;
    mDecayingMask = ~0u;
}

// Audio thread.
void ExponentialDecayAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutport.getBuffer();
    if (out == nullptr)
        return;
    EventsOfChunk triggers(&mTrigger);
    // A tail below SILENCE is cut to exactly 0, so the processor can stay on this short path until
    // the next trigger.
    if (mLevel < SILENCE && !triggers.pending()) {
        mLevel = 0;
        mPeak = 0;
        mDecayingMask = ~0u;
        out->clear();
        return;
    }
    double const rate = context->getSampleRate();
    // 40 dB over the decay time; a time of 0 (or below, or NaN) drops to 0 at the next sample.
    double const decaySamples = double(firstValue(mDecayTime.getBuffer())) * rate;
    // Chosen so that the level is multiplied by 0.01 over the decay time: after 48000 samples for
    // one second at 48000 Hz.
    float const decay = decaySamples > 0 ? float(1.0 - std::pow(0.01, 1.0 / decaySamples)) : 1.0f;
    float attack = 1.0f;
    if (mAttackTime.isConnected()) {
        double const attackSamples = double(firstValue(mAttackTime.getBuffer())) * rate;
        // The distance to 1.5 shrinks to a third over the attack time, so a rise from 0 reaches
        // 1.5 - 0.5 = 1 just then.
        if (attackSamples > 0)
            attack = float(1.0 - std::pow(0.333333, 1.0 / attackSamples));
    }
    unsigned const frames = std::min(context->getLen(), out->getFrames());
    unsigned const channels = out->getChannels();
    float* dst = out->data();
    float level = mLevel, peak = mPeak;
    uint32_t mask = mDecayingMask;
    for (unsigned i = 0; i < frames; ++i) {
        // The + 1 includes an event exactly on this frame; one at time 300, between frames 1 and
        // 2, fires at frame 2. At most one trigger is taken per frame, and the rise starts from
        // the current level, not from 0.
        if (triggers.pendingBefore(engine::time_fx1616(i * 256 + 1))) {
            peak = triggers.take<engine::FloatEvent>().value;
            mask = 0;
        }
        if (mask == 0)
            level = std::min(peak, level + attack * std::max(1.5f - level, 0.0f));
        else
            level = level * (1 - decay);
        for (unsigned c = 0; c < channels; ++c)
            dst[size_t(i) * channels + c] = level;
        // The fall begins with the next frame. A trigger below the current level is cut to its
        // peak at once by the minimum above, and falls from there.
        if (peak <= level)
            mask = ~0u;
    }
    out->afterWrite(false);
    mLevel = level;
    mPeak = peak;
    mDecayingMask = mask;
}

} // namespace mvr::common_atoms
