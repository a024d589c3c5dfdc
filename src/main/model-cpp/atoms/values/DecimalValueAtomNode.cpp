/*
 * Renders a continuous parameter as a one-channel signal, chunk by chunk. Setters keep three
 * values: mValue as it was set, mDocumentValue for the parameter without automation, and
 * mPublishedValue, clamped, which the output follows when no automation is rendered. processf
 * prepares the smoother, reads the inport, renders either automation records or the published
 * value, adds modulation and runs the voices. The readout is written before the conversion to the
 * engine domain, so it stays in the parameter's own domain.
 */
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/Ports.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/TransportAlignment.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueType.h"
#include "src/main/model-cpp/atoms/values/NumericDomainConversion.h"
#include "src/main/model-cpp/atoms/values/ValueProcessors.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/sequencer/FloatAutomationLaneSequencerChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::core {

namespace {

// The smoother's speed (e^7 per second over the range) and its least slope (a tenth of the range per
// second).
constexpr float SMOOTHING_SPEED_EXPONENT = 7.0f;
constexpr float SMOOTHING_MIN_SLOPE = 0.1f;
// Where the readout record holds the chain flag.
constexpr uint64_t CHAIN_FLAG_OFFSET = 5;

} // namespace

DecimalValueAtomNode::DecimalValueAtomNode(ValueAtom const* atom, float initialValue)
    : ControlledValueAtomNode(atom), mPublishedValue(initialValue), mValue(initialValue), mDocumentValue(initialValue),
      mModulatedValue(initialValue), mOutput(MAX_CHUNK_FRAMES, 1) {
    mOutput.getBuffer()->afterCompressedWrite<1>(&initialValue);
}

// The range has to be in force before the initial value is set, because that call clamps it. The
// output is then written again, since the delegated constructor filled it with the unclamped
// value.
DecimalValueAtomNode::DecimalValueAtomNode(DecimalValueAtom const* atom)
    : DecimalValueAtomNode(atom, atom ? float(atom->getValue()) : 0.0f) {
    if (atom == nullptr)
        return;
    if (auto const* type = dynamic_cast<DecimalValueTypeBase const*>(atom->getValueType())) {
        mTypeMin = type->getMin();
        mTypeMax = type->getMax();
        applyTypeRange();
        mDefaultValue = type->getDefaultValue();
        // A type without a domain, engine domain or value origin leaves the member at its default.
        if (type->getDomain() != nullptr)
            mDomain = type->getDomain()->getId();
        if (type->getEngineDomain() != nullptr)
            mEngineDomain = type->getEngineDomain()->getId();
        if (type->getValueOrigin() != nullptr)
            mValueOrigin = type->getValueOrigin()->getId();
        mSmoothing = type->getParameterSmoothing();
        mSmoothUserValues = mSmoothing;
    }
    setCurrentValue(INITIAL_VALUE, float(atom->getValue()));
    float const value = mPublishedValue;
    mOutput.getBuffer()->afterCompressedWrite<1>(&value);
}

void DecimalValueAtomNode::setRange(double min, double max) {
    // The raw bounds are kept even when they are out of order, as minimum and maximum arrive in
    // separate messages. Going from 0 .. 1 to 5 .. 10, SET_MIN gives 5 .. 1, which applyTypeRange
    // treats as no range; SET_MAX then completes 5 .. 10.
    mTypeMin = min;
    mTypeMax = max;
    applyTypeRange();
    // The smoother takes the new range at the next chunk.
    mSmootherRate = 0.0f;
    wakeFromSleep();
    // The value brought into the new range, as the chain's would be (nothing to record).
    setCurrentValue(mValue);
}

void DecimalValueAtomNode::applyTypeRange() {
    // Bounds that are equal or reversed become 0 and 0, which the rest of the node reads, through
    // mMin < mMax, as no range and therefore no clamping.
    bool const ordered = mTypeMin < mTypeMax;
    mMin = ordered ? mTypeMin : 0.0;
    mMax = ordered ? mTypeMax : 0.0;
    // Equal bounds keep 0 rather than 1/0, so that nothing derived from the range turns inf or NaN.
    double const range = mMax - mMin;
    mInverseRange = range != 0.0 ? 1.0 / range : 0.0;
}

float DecimalValueAtomNode::clampToRange(float value) const {
    // With a range, a NaN comes out as the minimum, because fmax returns its other operand;
    // without one the value passes unchanged.
    return mMin < mMax ? float(std::fmin(std::fmax(double(value), mMin), mMax)) : value;
}

void DecimalValueAtomNode::setCurrentValue(float value) {
    if (std::isnan(value))
        return;
    // mValue keeps the unclamped value so that a later range can bring it back: 12 in 0 .. 10 is
    // published as 10, and widening the range to 0 .. 20 publishes 12.
    mValue = value;
    mDocumentValue = value;
    mPublishedValue = clampToRange(value);
    wakeFromSleep();
}

// Audio thread (object-manager thread while the node is built).
void DecimalValueAtomNode::setCurrentValue(Source source, float value) {
    if (std::isnan(value))
        return;
    AutomationLaneSequencerChainBase const* chain = getSequencerChain();
    // A preset or inport value can be recorded just when the parameter already has a chain and
    // recording is not suppressed; a model value needs neither.
    bool const candidate = isAutomationAllowed() && getTrackRecorderNode() != nullptr &&
                           (source == MODEL_VALUE ||
                            (source == PRESET_OR_INPORT_VALUE && chain != nullptr && !isValueRecordingSuppressed()));
    // Worked out before mValue is overwritten; without a recorder to tell it stays unused.
    double const previous = candidate ? getNormalizedValue(double(mValue)) : 0.0;
    mValue = value;
    wakeFromSleep();
    bool const playing = chain != nullptr && mEnginePlaying;
    bool const absolutePlays = playing && chain->isInterpolatorPlaying(0);
    bool automationInControl = false;
    // While interpolator 0 plays, the new value does not even reach mDocumentValue. Interpolators
    // 1 and 2 let it in there, but they still keep it from being published directly.
    if (absolutePlays && source != INITIAL_VALUE) {
        automationInControl = true;
    } else {
        mDocumentValue = value;
        automationInControl =
            playing && source != INITIAL_VALUE && (chain->isInterpolatorPlaying(1) || chain->isInterpolatorPlaying(2));
    }
    double const normalized = getNormalizedValue(double(value));
    // The recorder hears of the change although the output stays with automation. Manual override
    // and writing automation skip this branch, so the value is published at once.
    if (automationInControl && (getFlags() & (MANUAL_OVERRIDE | WRITING_AUTOMATION)) == 0) {
        if (candidate)
            reportToRecorder(TrackRecorderNode::AUTOMATED_VALUE_CHANGE, normalized, previous);
        return;
    }
    mPublishedValue = clampToRange(value);
    // While the node is processing, processf writes the readout at the end of its chunk; otherwise
    // it has to be written here.
    if (!isProcessing())
        writeSharedMemoryValue(mPublishedValue);
    if (candidate)
        reportToRecorder(absolutePlays ? TrackRecorderNode::AUTOMATED_VALUE_CHANGE : TrackRecorderNode::VALUE_CHANGE,
                         normalized, previous);
}

double DecimalValueAtomNode::getNormalizedValue(double value) const {
    // In 20 .. 220 the inverse range is 0.005, so 70 gives 50 * 0.005 = 0.25. Without a range the
    // value itself is taken as the position, clamped to 0 .. 1.
    double const position = mMin < mMax ? (value - mMin) * mInverseRange : value;
    return std::clamp(position, 0.0, 1.0);
}

double DecimalValueAtomNode::getNormalizedValue() const {
    return getNormalizedValue(double(mPublishedValue));
}

// Audio thread.
void DecimalValueAtomNode::setNormalizedValueFromController(HardwareControlNode* control, double normalized) {
    // The inverse of getNormalizedValue: 0.25 in 20 .. 220 gives 20 + 0.25 * 200 = 70.
    double const value = mMin < mMax ? std::clamp(mMin + normalized * (mMax - mMin), mMin, mMax) : normalized;
    auto const v = float(value);
    // Compared as floats, since the published value is one: a double such as 0.1 would differ from
    // its own float copy and be reported again.
    if (v == mPublishedValue)
        return;
    setCurrentValue(MODEL_VALUE, v);
    setDocumentValue(double(v), control);
}

void DecimalValueAtomNode::setDocumentValue(double value, HardwareControlNode* controller) {
    reportControllerValue(engine::Arguments::createWithDouble(value), controller);
}

void DecimalValueAtomNode::reportAutomationValue(float value) {
    // A value that holds still sends one message, not one for every call.
    if (value == mReportedValue)
        return;
    mReportedValue = value;
    // A node built in place has no model object to tell.
    if (getModelObject() != nullptr)
        sendMessage(ValueAtom::REPORT_AUTOMATION_VALUE, engine::Arguments::createWithDouble(double(value)));
}

AutomationLaneSequencerChainBase* DecimalValueAtomNode::createCompatibleSequencerChain() const {
    return new FloatAutomationLaneSequencerChain<DecimalValueAtomNode>();
}

void DecimalValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasArgument = arguments != nullptr && arguments->getCount() > 0;
    // A message without arguments is mapped to a number no case uses, so no case reads a missing
    // argument, and it is still passed on below.
    switch (hasArgument ? message : ~0u) {
    case ValueAtom::SET_VALUE: {
        bool const preset =
            arguments->getCount() > 1 && arguments->getSlotType(1) == engine::Arguments::BOOL && arguments->getBool(1);
        setCurrentValue(preset ? PRESET_OR_INPORT_VALUE : MODEL_VALUE, float(arguments->getDouble(0)));
        // SET_VALUE ends here and does not reach ValueAtomNode::onMessage.
        return;
    }
    case DecimalValueType::SET_MIN:
    case DecimalValueType::SET_MAX:
        // The value type stores no NaN either: the bounds in force stay.
        if (!std::isnan(arguments->getDouble(0)))
            setRange(message == DecimalValueType::SET_MIN ? arguments->getDouble(0) : mTypeMin,
                     message == DecimalValueType::SET_MAX ? arguments->getDouble(0) : mTypeMax);
        break;
    case DecimalValueType::SET_DOMAIN:
        mDomain = arguments->getInt(0);
        // A sleeping node would go on presenting its last chunk, converted for the old domain.
        wakeFromSleep();
        break;
    case DecimalValueType::SET_ENGINE_DOMAIN:
        mEngineDomain = arguments->getInt(0);
        wakeFromSleep();
        break;
    case DecimalValueType::SET_VALUE_ORIGIN:
        mValueOrigin = arguments->getInt(0);
        wakeFromSleep();
        break;
    default:
        break;
    }
    // Every message goes on: the value type's ones reach the processors too (which ignore them).
    ValueAtomNode::onMessage(message, arguments);
}

engine::ProcessableAndProcessFunc DecimalValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &DecimalValueAtomNode::processf);
}

engine::Outport* DecimalValueAtomNode::getOutport(unsigned int) {
    return &mOutput;
}

// Audio thread from here on.

void DecimalValueAtomNode::processf(engine::Context const* context) {
    // Comes first, as both ways of rendering use the smoother and a new rate or range sets it up
    // again.
    prepareSmoother(context);
    // Updated before the inport is read, because setCurrentValue uses it to decide whether
    // automation is in control.
    mEnginePlaying = context->isPlaying();
    if (mValueInport != nullptr)
        readValueInport();
    engine::AudioBuffer* buffer = mOutput.getBuffer();
    unsigned const frames = std::min<unsigned>(context->getLen(), MAX_CHUNK_FRAMES);
    engine::EventBufferBase const* events = mAutomationInput;
    // Records count while the transport runs or has just jumped. Under manual override or while
    // automation is being written, the published value is rendered instead.
    bool const automated = events != nullptr && (getFlags() & (MANUAL_OVERRIDE | WRITING_AUTOMATION)) == 0 &&
                           (context->isPlaying() || context->hasTransportJumped());
    // Stays false for an automated chunk, which keeps the node awake.
    bool settled = false;
    if (automated)
        renderAutomation(context, events);
    else
        settled = renderPublishedValue(buffer, frames);
    bool const modulated = hasModulation();
    bool const voices = runsVoiceProcessors();
    // With voices running, the modulation is added further down, where it stays unclamped until
    // they have read it.
    if (modulated && !voices)
        addModulation(buffer, frames, context);
    // The first sample stands for the whole chunk in the readout; running voices replace it with
    // their average.
    float displayed = buffer->data()[0];
    if (voices) {
        // The polyphonic mappings are the voices' own: the output takes the others, and every voice reads
        // it before it is clamped and converted.
        addModulationTo(*buffer, frames, context, true);
        displayed = runVoiceProcessors(context);
        if (mMin < mMax)
            buffer->limitRange(float(mMin), float(mMax), frames);
    }
    // Nothing but a new value, a mapping, the inport or automation can move a settled output.
    bool const sleeps = settled && !modulated && events == nullptr &&
                        (mValueInport == nullptr || !mValueInport->isConnected()) && getParentProcessable() != nullptr;
    mDisplayedValue = clampToRange(displayed);
    writeSharedMemoryValue(mDisplayedValue);
    // Done last on the buffer, after clamping and after the readout value was taken, both of which
    // are in the parameter's own domain.
    if (mDomain != mEngineDomain)
        convertOutput(context);
    // Cleared after rendering, as renderPublishedValue uses the flag to jump to the value instead
    // of gliding.
    setFlag(FIRST_BLOCK_PENDING, false);
    // The records belong to this chunk alone; if the pointer stayed, the next chunk would play
    // them again.
    mAutomationInput = nullptr;
    mProcessedBefore = true;
    mLastIteration = context->getIteration();
    if (sleeps)
        goToSleep();
}

// Runs the awake voices and returns the mean of their display values: 0.2 and 0.6 give 0.4. With
// no voice awake it falls back to the output's first sample, which also avoids a division by zero.
float DecimalValueAtomNode::runVoiceProcessors(engine::Context const* context) {
    GenericModuleNodeVoiceMask const* mask = getVoiceMask();
    float sum = 0.0f;
    unsigned count = 0;
    std::vector<engine::Processor*> const& processors = getProcessors();
    for (size_t voice = 0; voice < processors.size(); ++voice) {
        auto* processor = static_cast<DecimalValueProcessor*>(processors[voice]);
        if (mask != nullptr &&
            (voice >= size_t(mask->getNumVoices()) || mask->getSleepState(int(voice)) == SleepState::Sleeping))
            continue;
        processor->processf(context);
        sum += processor->getDisplayValue();
        ++count;
    }
    return count > 0 ? sum / float(count) : mOutput.getBuffer()->data()[0];
}

void DecimalValueAtomNode::onAddProcessor(engine::Processor* processor) {
    // Each voice gets the node to read from and the node's output to hand on while it has no
    // polyphonic modulation of its own.
    if (auto* voice = dynamic_cast<DecimalValueProcessor*>(processor)) {
        voice->setNode(this);
        voice->setMonophonicResultPort(&mOutput);
    }
}

void DecimalValueAtomNode::onSetIsPolyphonic(bool polyphonic) {
    applyPolyphony(polyphonic);
    if (polyphonic && !hasPolyphonicModulation())
        for (engine::Processor* processor : getProcessors())
            if (auto* voice = dynamic_cast<DecimalValueProcessor*>(processor))
                voice->updateVirtualOutputForMonophonicOperation();
}

// Returns whether the output has come to rest, which processf needs before it lets the node sleep.
bool DecimalValueAtomNode::renderPublishedValue(engine::AudioBuffer* buffer, unsigned frames) {
    float const value = mPublishedValue;
    if (!mSmoothUserValues || (getFlags() & FIRST_BLOCK_PENDING) != 0) {
        // The smoother is moved along even when user values are not smoothed, so that later
        // automation glides from this value and not from an old one.
        mSmoother.jump(value);
        buffer->afterCompressedWrite<1>(&value);
        return true;
    }
    mSmoother.setTarget(value);
    mSmoother.process(*buffer, frames);
    return mSmoother.isSettled();
}

void DecimalValueAtomNode::addModulation(engine::AudioBuffer* buffer, unsigned frames, engine::Context const* context) {
    // An output that received no modulation is left as it is; its value was clamped when it was
    // published.
    if (addModulationTo(*buffer, frames, context) && mMin < mMax)
        buffer->limitRange(float(mMin), float(mMax), frames);
}

void DecimalValueAtomNode::writeSharedMemoryValue(float value) {
    // The float takes bytes 0 to 3. The flag asks for a record of 6 bytes, and whichever location
    // is not available is simply not written.
    if (void* record = getSharedMemoryValueLocation(sizeof(float)))
        std::memcpy(record, &value, sizeof(float));
    // Byte 4 is the application's; byte 5 tells it that automation plays.
    if (void* record = getSharedMemoryValueLocation(CHAIN_FLAG_OFFSET + 1))
        static_cast<unsigned char*>(record)[CHAIN_FLAG_OFFSET] = mChainFlag ? 1 : 0;
}

bool DecimalValueAtomNode::getSharedMemoryIsProcessingValue() const {
    void const* record = getSharedMemoryValueLocation(CHAIN_FLAG_OFFSET + 1);
    return record != nullptr && static_cast<unsigned char const*>(record)[4] != 0;
}

void DecimalValueAtomNode::prepareSmoother(engine::Context const* context) {
    // The rate is rounded down and is at least 1, so it cannot equal the 0 that setRange stores;
    // that mismatch forces the set-up with the new range.
    auto const rate = float(std::max(1.0, std::floor(context->getSampleRate())));
    if (rate == mSmootherRate)
        return;
    mSmootherRate = rate;
    mSmoother.init(rate, SMOOTHING_SPEED_EXPONENT, SMOOTHING_MIN_SLOPE, float(mMax - mMin));
    // Comes after init, which sets the smoother up as if smoothing were on.
    if (!mSmoothing)
        mSmoother.disable();
}

bool DecimalValueAtomNode::transportStartsAtFirstSample(engine::Context const* context) const {
    return mvr::common_atoms::findFlaggedSampleInChunk(context, getAutomationDelay()) == 0;
}

// Plays the chunk's records in order: the smoother fills the samples up to a record with the old
// target, then takes the record's target. The samples after the last record are filled at the end,
// and the result is clamped to the range.
void DecimalValueAtomNode::renderAutomation(engine::Context const* context, engine::EventBufferBase const* events) {
    using Record = engine::InterpolatedAutomationEvent<float>;
    engine::AudioBuffer* buffer = mOutput.getBuffer();
    unsigned const frames = std::min<unsigned>(context->getLen(), MAX_CHUNK_FRAMES);
    float* out = buffer->data();
    buffer->afterWrite(false);
    auto const& records = *static_cast<engine::EventBuffer<Record> const*>(events);
    // Continued means the last rendered chunk was this iteration or the one before: after 41,
    // chunk 42 continues and chunk 44 follows a gap.
    bool const continued = mProcessedBefore && mLastIteration + 1 >= context->getIteration();
    bool moved = false;
    bool first = true;
    unsigned c = 0;
    for (unsigned i = 0; i < records.getCount(); ++i) {
        Record const& record = *records.getEvent(i);
        // A record that carries no value leaves the parameter alone.
        if (record.rampLength == INT32_MIN)
            continue;
        // Shifting by 8 turns the record's time into a sample index: 25600 gives 100. Times before
        // the chunk count as 0 and later ones as its end.
        auto const at = unsigned(std::clamp<int64_t>(int64_t(record.time) >> 8, 0, frames));
        if (at > c)
            moved = mSmoother.process(out, c, at) || moved;
        // A record timed before the previous one does not move the position back; it takes effect
        // where rendering stands.
        c = std::max(c, at);
        float const x = record.targetValue;
        int32_t const m = record.rampLength;
        if (first && at == 0 && !continued) {
            // The first chunk after a gap starts at the first record's value.
            mSmoother.jump(x);
        } else if (m < 1) {
            // With no ramp length the smoother approaches the target at its own speed; otherwise
            // the record's length sets the pace.
            mSmoother.setTarget(x);
        } else {
            mSmoother.setTarget(x, m);
        }
        first = false;
        // When the transport starts at the chunk's first sample, a record there with length 0
        // applies at once instead of gliding from the value held before the start.
        if (at == 0 && m == 0 && transportStartsAtFirstSample(context))
            mSmoother.catchupToTarget();
    }
    if (c < frames)
        moved = mSmoother.process(out, c, frames) || moved;
    // If no segment moved, one clamped value describes the whole chunk and the samples need no
    // pass of their own.
    if (!moved) {
        float value = mSmoother.getTarget();
        if (mMin < mMax)
            value = std::clamp(value, float(mMin), float(mMax));
        buffer->afterCompressedWrite<1>(&value);
    } else if (mMin < mMax) {
        // Only the written samples are clamped; the smoother's own state keeps following the
        // unclamped targets.
        auto const lo = float(mMin), hi = float(mMax);
        for (unsigned s = 0; s < frames; ++s)
            out[s] = std::clamp(out[s], lo, hi);
    }
}

void DecimalValueAtomNode::readValueInport() {
    if (!mValueInport->isConnected())
        return;
    engine::EventBufferBase const* events = mValueInport->getEventBuffer();
    if (events == nullptr || events->getCount() == 0)
        return;
    // Only the chunk's last event counts.
    float const value = mValueInport->getEventAt<engine::FloatEvent>(events->getCount() - 1, events)->value;
    // Compared with the unclamped mValue: in 0 .. 1 a steady 1.5 is reported once, as 1, whereas a
    // comparison with the published 1 would report it in every chunk.
    if (value == mValue || std::isnan(value))
        return;
    setCurrentValue(PRESET_OR_INPORT_VALUE, value);
    setDocumentValue(double(clampToRange(value)), nullptr);
}

void DecimalValueAtomNode::convertOutput(engine::Context const* context) {
    engine::AudioBuffer* buffer = mOutput.getBuffer();
    auto const frames = int(std::min<unsigned>(context->getLen(), MAX_CHUNK_FRAMES));
    // Converts in place: the output buffer is both source and destination.
    convertNumericDomain(NumericDomainEnum(mDomain), NumericDomainEnum(mEngineDomain), *buffer, *buffer, frames,
                         float(context->getSampleRate()));
}

// The base node reads the inport in processf through the pointer handed over here; creating and
// deleting it stays with this class.
SettableDecimalValueAtomNode::SettableDecimalValueAtomNode(DecimalValueAtom const* atom)
    : DecimalValueAtomNode(atom),
      mInport(static_cast<engine::EventInport*>(engine::createInport(engine::PortType(VALUE_INPORT_TYPE)))) {
    setValueInport(mInport);
}

SettableDecimalValueAtomNode::~SettableDecimalValueAtomNode() {
    delete mInport;
}

// The index is ignored, as there is a single inport; a null outport disconnects it.
void SettableDecimalValueAtomNode::connectInport(unsigned int, engine::Outport const* outport) {
    if (outport != nullptr)
        mInport->connect(outport);
    else
        mInport->disconnect();
}

} // namespace mvr::core
