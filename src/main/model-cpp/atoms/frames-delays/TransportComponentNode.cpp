/*
 * Writes the transport's state to ten outports, once per chunk. Five of them can be float or
 * double: both sets of buffers exist side by side, the proxies in mVisible point at the set chosen
 * by mDoublePrecision, and chooseProcessFunc picks the processf of the same type. These three must
 * change together, because processf casts the buffers to its own sample type. Most signals are
 * read from the context's histories, effectiveDelay samples back, with the context's current
 * values used where a history is absent.
 */
#include "src/main/model-cpp/atoms/frames-delays/TransportComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/frames-delays/TransportComponent.h"

#include <algorithm>
#include <cmath>

namespace mvr::common_atoms {

namespace {

constexpr engine::PortType FLOAT_MONO = 0;
constexpr engine::PortType DOUBLE_MONO = 4;
constexpr engine::PortType FLOAT_VALUE_EVENTS = 9;
constexpr engine::PortType BOOL_PARAMETER_EVENTS = 25;
// Beat times are fixed point with 32 fraction bits, so 6442450944 units become 1.5 beats.
constexpr double BEAT_TIME_UNIT = 1.0 / 4294967296.0;
// The outports of the five changeable outputs, in slot order.
constexpr unsigned int PRECISION_PORTS[5] = {1, 3, 6, 7, 9};

uint32_t blockFrames() {
    engine::Engine const* engine = engine::Engine::getInstance();
    // The ports are sized from the engine's block size; 1024 frames serve when there is no engine
    // or its block size is 0.
    return engine != nullptr && engine->getInternalBlockSize() > 0 ? engine->getInternalBlockSize() : 1024u;
}

uint32_t doubleFrames() {
    return std::max(blockFrames(), TransportComponentNode::DOUBLE_PRECISION_FRAMES);
}

// A start state (record 0 at INT_MIN) when the port held a value before this chunk.
engine::BoolEvent* startState(engine::DiscreteParameterOutport& port) {
    auto* buffer = static_cast<engine::EventBuffer<engine::BoolEvent>*>(port.getEventBuffer());
    // Only a record at INT32_MIN is a carried state; an ordinary event at sample 0 does not count.
    if (buffer->getCount() == 0 || buffer->getEvent(0)->time != INT32_MIN)
        return nullptr;
    return buffer->getEvent(0);
}

void addBool(engine::DiscreteParameterOutport& port, int sample, bool value) {
    engine::BoolEvent event;
    // Event times are in 1/256 sample steps here: sample 3 is stored as 768.
    event.time = engine::time_fx1616(sample * 256);
    event.value = value;
    static_cast<engine::EventBuffer<engine::BoolEvent>*>(port.getEventBuffer())->addEvent(event);
}

// The bar's length in quarter notes: 4/4 gives 4, 6/8 gives 3.
double barLength(engine::TimeSignature const& signature) {
    return double(signature.getNumerator()) * 4.0 / double(signature.getDenominator());
}

} // namespace

TransportComponentNode::TransportComponentNode(TransportComponent const* component, bool doublePrecision)
    : ComponentNode(component), mDoublePrecision(doublePrecision), mPlaying(BOOL_PARAMETER_EVENTS, EVENT_CAPACITY),
      mIncrement(blockFrames(), 1), mTempo(blockFrames(), 1), mTicks(FLOAT_VALUE_EVENTS, EVENT_CAPACITY),
      mPreRoll(BOOL_PARAMETER_EVENTS, EVENT_CAPACITY), mDouble{{doubleFrames(), 1},
                                                               {doubleFrames(), 1},
                                                               {doubleFrames(), 1},
                                                               {doubleFrames(), 1},
                                                               {doubleFrames(), 1}} {
    for (engine::AudioOutport& port : mFloat)
        port.allocate(blockFrames(), 1);
    // The proxies need their targets before the node's outports are handed out.
    pointPrecisionPorts();
}

// Takes the delay the component holds when the node starts; later changes arrive through
// onMessage.
void TransportComponentNode::init() {
    ComponentNode::init();
    if (auto const* component = dynamic_cast<TransportComponent const*>(getComponent()))
        mDelay = component->getAbsoluteDelay();
}

// Maps an outport to its place in mFloat, mDouble and mVisible: port 6 is slot 2, while port 2 has
// a fixed type and gives -1.
int TransportComponentNode::precisionSlot(unsigned int index) {
    for (int slot = 0; slot < 5; ++slot)
        if (PRECISION_PORTS[slot] == index)
            return slot;
    return -1;
}

// Readers hold the proxies, not the buffers behind them, so a change of precision keeps the
// outports' addresses.
void TransportComponentNode::pointPrecisionPorts() {
    for (int slot = 0; slot < 5; ++slot)
        mVisible[slot].setTarget(mDoublePrecision ? static_cast<engine::AudioOutport const*>(&mDouble[slot])
                                                  : &mFloat[slot]);
}

engine::PortType TransportComponentNode::getOutPortType(unsigned int index) const {
    switch (index) {
    case 0:
    case 8:
        return BOOL_PARAMETER_EVENTS;
    case 2:
    case 4:
        return FLOAT_MONO;
    case 5:
        return FLOAT_VALUE_EVENTS;
    default:
        if (precisionSlot(index) >= 0)
            return mDoublePrecision ? DOUBLE_MONO : FLOAT_MONO;
        return NO_PORT_TYPE;
    }
}

engine::Outport* TransportComponentNode::getOutport(unsigned int port) {
    switch (port) {
    case 0:
        return &mPlaying;
    case 2:
        return &mIncrement;
    case 4:
        return &mTempo;
    case 5:
        return &mTicks;
    case 8:
        return &mPreRoll;
    default: {
        int const slot = precisionSlot(port);
        return slot >= 0 ? &mVisible[slot] : nullptr;
    }
    }
}

void TransportComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    if (message == SET_DELAY_MESSAGE && hasValue) {
        mDelay = arguments->getInt(0);
    } else if (message == SET_PRECISION_MESSAGE && hasValue) {
        // The flag comes first, since both following calls depend on it: the proxies are pointed
        // by it, and reconfiguring lets chooseProcessFunc pick the processf that matches.
        mDoublePrecision = arguments->getBool(0);
        pointPrecisionPorts();
        reconfigureAndNotifyParent();
    } else {
        ComponentNode::onMessage(message, arguments);
    }
}

engine::ProcessableAndProcessFunc TransportComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (mDoublePrecision)
        return engine::ProcessableAndProcessFunc::of(this, &TransportComponentNode::processf<double>);
    return engine::ProcessableAndProcessFunc::of(this, &TransportComponentNode::processf<float>);
}

int32_t TransportComponentNode::effectiveDelay(engine::Context const* context) const {
    engine::TypedDelay<char> const* flags = context->getDelayedPlaying();
    if (flags == nullptr)
        return 0;
    // The delay and the chunk must fit into the history together: a history of 4096 and a chunk of
    // 512 leave room for 3584, so a delay of 5000 becomes 3584 and a negative one 0. Room never
    // falls below 0, which keeps the clamp's bounds in order.
    int64_t const room = std::max<int64_t>(0, int64_t(flags->getLength()) - int64_t(context->getLen()));
    return int32_t(std::clamp<int64_t>(mDelay, 0, room));
}

// Audio thread.
template <typename T>
void TransportComponentNode::processf(engine::Context const* context) {
    int const len = int(context->getLen());
    int32_t const delay = effectiveDelay(context);
    engine::TypedDelay<char> const* flagHistory = context->getDelayedPlaying();
    engine::TypedDelay<engine::BeatTime> const* beatHistory = context->getDelayedBeatTimesA();
    engine::TypedDelay<engine::BeatTime> const* steadyHistory = context->getDelayedBeatTimesB();
    engine::TypedDelay<double> const* tempoHistory = context->getDelayedDoubles();
    // Bit 1 means playing, bit 2 a start and bit 4 a stop at that sample. Without a history only
    // bit 1 can be set, so no start or stop is found.
    auto flagsAt = [&](int i) -> int {
        if (flagHistory == nullptr)
            return context->isPlaying() ? 1 : 0;
        return flagHistory->getDelayed(context->getDelayedHistoryDistance(i, delay));
    };

    // Playing: the state at the first sample, then the chunk's start, or else its stop.
    mPlaying.clear();
    bool const playingAtStart = (flagsAt(0) & 1) != 0;
    // After clear() the buffer may still hold a start state. It is overwritten with the delayed
    // flag; otherwise that flag is written as an event at sample 0.
    if (engine::BoolEvent* state = startState(mPlaying))
        state->value = playingAtStart;
    else
        addBool(mPlaying, 0, playingAtStart);
    int started = -1;
    int stopped = -1;
    // Finds the first start and the first stop, and ends early once it has both.
    for (int i = 0; i < len && (started < 0 || stopped < 0); ++i) {
        int const flags = flagsAt(i);
        if (started < 0 && (flags & 2) != 0)
            started = i;
        if (stopped < 0 && (flags & 4) != 0)
            stopped = i;
    }
    // A start takes precedence: a stop at 10 and a start at 40 give the single event true at 40.
    if (stopped >= 0 && started < 0)
        addBool(mPlaying, stopped, false);
    if (started >= 0)
        addBool(mPlaying, started, true);

    // Pre-roll.
    mPreRoll.clear();
    if (engine::BoolEvent* state = startState(mPreRoll)) {
        bool const startValue = state->value;
        // Shifted by the same delay as the signals: an end at -100 with a delay of 300 falls on
        // sample 200. The sum is made in 64 bits so that a position near the int32 limits cannot
        // wrap.
        int64_t const end = int64_t(context->preRollEndedAt) + delay;
        bool const value = end > 0 || context->isInPreRoll;
        if (value != startValue)
            addBool(mPreRoll, 0, value);
        if (end >= 0 && end < len)
            addBool(mPreRoll, int(end), value);
    } else {
        // With no carried state to compare against, the context's current flag is written at
        // sample 0, without the delay.
        addBool(mPreRoll, 0, context->isInPreRoll);
    }

    // Ticks, as they fall in this chunk.
    auto* ticks = static_cast<engine::EventBuffer<engine::FloatEvent>*>(mTicks.getEventBuffer());
    ticks->clear();
    // Ticks keep the context's own times and beat positions; the delay is not applied to them.
    for (uint32_t k = 0; k < context->getBeatTimeTickCount(); ++k) {
        engine::BeatTimeTick const* tick = context->getBeatTimeTickAt(k);
        engine::FloatEvent event;
        event.time = tick->getTime();
        // Scaled as a double and rounded to float only at the end: 2147483648 units give 0.5.
        event.value = float(double(tick->getBeatTime()) * BEAT_TIME_UNIT);
        ticks->addEvent(event);
    }

    // The signals, sample by sample.
    engine::AudioBuffer* out[5];
    T* values[5];
    for (int slot = 0; slot < 5; ++slot) {
        // The buffer follows the flag while the cast follows T, so this function may run only
        // while the two agree.
        out[slot] = mDoublePrecision ? mDouble[slot].getBuffer() : mFloat[slot].getBuffer();
        values[slot] = reinterpret_cast<T*>(out[slot]->data());
    }
    engine::AudioBuffer* increment = mIncrement.getBuffer();
    engine::AudioBuffer* tempo = mTempo.getBuffer();
    float* increments = increment->data();
    float* tempos = tempo->data();
    double const secondsPerSample = context->getInvSampleRate();
    // The time of the chunk's first output sample, moved back by the delay: 480 samples at 48 kHz
    // make it 0.01 s earlier.
    double const t0 = context->getTimeInSeconds() - double(delay) * secondsPerSample;
    double const shuffleAmount = context->getShuffleAmount();
    double const shuffleRate = context->getShuffleRate();
    for (int i = 0; i < len; ++i) {
        // One distance serves the beat, steady beat and tempo histories, so the three are read at
        // the same moment.
        int64_t const back = context->getDelayedHistoryDistance(i, delay);
        engine::BeatTime const beat = beatHistory ? beatHistory->getDelayed(back) : context->getBeatTimeAt(i);
        engine::BeatTime const steady =
            steadyHistory ? steadyHistory->getDelayed(back) : context->getBeatTimeSteadyAt(i);
        // Rounded to T before anything is derived from it, so the shuffled position below starts
        // from exactly the value that slot 0 puts out.
        T const position = T(double(beat) * BEAT_TIME_UNIT);
        double const b = double(position);
        double const fraction = b - std::floor(b);
        // 268435456 units are 1/16 beat, and the cosine term runs from 0 to 2, so the shift is 0
        // on the beat and at most 1/8 beat for an amount of 1. With amount 1 and rate 1, position
        // 2.5 has fraction 0.5, the term is 2, and the output is 2.375.
        double const shuffle = 268435456.0 * shuffleAmount * (1.0 - std::cos(2.0 * M_PI * shuffleRate * fraction));
        // Read at the chunk's own sample, without the delay. A null signature is replaced by a
        // default TimeSignature before the bar length is worked out.
        engine::TimeSignature const* signature = context->getTimeSignatureAt(i);
        values[0][i] = position;
        values[1][i] = T(t0 + double(i) * secondsPerSample);
        values[2][i] = T(b - shuffle * BEAT_TIME_UNIT);
        values[3][i] = T(double(steady) * BEAT_TIME_UNIT);
        values[4][i] = T(barLength(signature ? *signature : engine::TimeSignature()));
        // Takes the sample and the delay separately, not the distance computed above, because the
        // context looks up the difference itself.
        increments[i] = float(double(context->getBeatTimeDiffAtDelayedAlsoWhenStopped(i, delay)) * BEAT_TIME_UNIT);
        tempos[i] = float(tempoHistory ? tempoHistory->getDelayed(back) : context->getTempoAt(i));
    }
    // Called after the loop, once the chunk's samples are all in the buffers.
    for (engine::AudioBuffer* buffer : out)
        buffer->afterWrite(false);
    increment->afterWrite(false);
    tempo->afterWrite(false);
}

// The template's body is in this source file alone, so both versions are instantiated here for
// other files to link against.
template void TransportComponentNode::processf<float>(engine::Context const*);
template void TransportComponentNode::processf<double>(engine::Context const*);

} // namespace mvr::common_atoms
