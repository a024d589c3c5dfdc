/*
 * Holds an integer value and turns it into int events, chunk by chunk. Values from messages,
 * controllers and the inport pass through setIntegerValue with their source, which stores them in
 * mValue and decides whether mFinalAbsoluteValue, the value that sounds, follows or stays with
 * playing automation. processf then takes the inport's value, adds modulation to
 * mFinalAbsoluteValue and hands the result to addEventToOutput, which drops repeats by comparing
 * with mLastOutput. Voice processors run last in the chunk and share the node's event outport.
 */
#include "src/main/model-cpp/atoms/values/AbstractIntegerValueAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/Ports.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/atoms/values/ValueProcessors.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/sequencer/EnumAutomationEventSequencerProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mvr::core {

AbstractIntegerValueAtomNode::AbstractIntegerValueAtomNode(ValueAtom const* atom)
    : ControlledValueAtomNode(atom), mModulation(engine::AudioBuffer::create(MAX_CHUNK_FRAMES, 1)),
      mValueInport(static_cast<engine::EventInport*>(engine::createInport(INT_INPORT))) {}

AbstractIntegerValueAtomNode::~AbstractIntegerValueAtomNode() {
    std::free(mModulation);
    delete mValueInport;
}

// Port 0 is the only inport, and a null outport disconnects it. Connecting wakes the node so that
// a chunk runs and reads the new source.
void AbstractIntegerValueAtomNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    if (outport == nullptr) {
        mValueInport->disconnect();
        return;
    }
    mValueInport->connect(outport);
    wakeFromSleep();
}

AutomationLaneSequencerChainBase* AbstractIntegerValueAtomNode::createCompatibleSequencerChain() const {
    return new DiscreteAutomationLaneSequencerChain<EnumAutomationEventSequencerProcessor, AbstractIntegerValueAtomNode,
                                                    int>();
}

void AbstractIntegerValueAtomNode::initInitialValue(int32_t value) {
    setIntegerValue(value, INITIAL_VALUE);
    mEvents.getEventBuffer()->clear();
    // The lowest possible time puts the initial value ahead of any event of a chunk.
    addEventToOutput(INT32_MIN, value);
}

void AbstractIntegerValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == ValueAtom::SET_VALUE && arguments != nullptr && arguments->getCount() > 0) {
        // The type of slot 1 is checked before it is read; a message without a true bool there
        // counts as a model change.
        bool const preset =
            arguments->getCount() > 1 && arguments->getSlotType(1) == engine::Arguments::BOOL && arguments->getBool(1);
        setIntegerValue(arguments->getInt(0), preset ? PRESET_OR_INPORT_VALUE : MODEL_VALUE);
        return;
    }
    ValueAtomNode::onMessage(message, arguments);
}

double AbstractIntegerValueAtomNode::getNormalizedValue(int32_t value) const {
    // In doubles: the whole int32 range does not fit a difference of int32s.
    double const width = double(mMax) - double(mMin);
    // With min -2 and max 2, value 1 gives 3 / 4 = 0.75. An empty range gives 0 instead of a
    // division by zero.
    return width > 0 ? std::clamp((double(value) - double(mMin)) / width, 0.0, 1.0) : 0.0;
}

// Audio thread from here on (object-manager thread while the node is built).

void AbstractIntegerValueAtomNode::setIntegerValue(int32_t value) {
    // Unlike the overload with a source, this one sets both values whatever automation does, and
    // reports nothing to the recorder.
    mValue = value;
    mFinalAbsoluteValue = value;
    wakeFromSleep();
}

void AbstractIntegerValueAtomNode::setIntegerValue(int32_t value, Source source) {
    AutomationLaneSequencerChainBase const* chain = getSequencerChain();
    // Model changes are offered to the recorder without a sequencer chain; preset and inport
    // values need one and must not be suppressed. An initial value is never recorded.
    bool const candidate = isAutomationAllowed() && getTrackRecorderNode() != nullptr &&
                           (source == MODEL_VALUE ||
                            (source == PRESET_OR_INPORT_VALUE && chain != nullptr && !isValueRecordingSuppressed()));
    // Must be read before mValue is overwritten below.
    double const previous = candidate ? getNormalizedValue(mValue) : 0.0;
    mValue = value;
    wakeFromSleep();
    bool const plays = chain != nullptr && mEnginePlaying && chain->isInterpolatorPlaying(0);
    bool const automationInControl = plays && source != INITIAL_VALUE;
    // While automation plays, a new value changes only mValue, unless a manual override or
    // automation writing is on. An initial value always gets through.
    if (!automationInControl || (getFlags() & (MANUAL_OVERRIDE | WRITING_AUTOMATION)) != 0) {
        mFinalAbsoluteValue = value;
        if (!isProcessing())
            writeReadoutWord(value);
    }
    if (candidate)
        reportToRecorder(plays ? TrackRecorderNode::AUTOMATED_VALUE_CHANGE : TrackRecorderNode::VALUE_CHANGE,
                         getNormalizedValue(value), previous);
}

int32_t AbstractIntegerValueAtomNode::valueAt(double normalized) const {
    // Cuts 0 to 1 into one equal bin per value: for 0 to 3 there are 4 bins, so 0.5 gives 2, and
    // 1.0 gives 4, which the clamp brings back to 3.
    double const steps = double(mMax) - double(mMin) + 1.0;
    double const value = std::clamp(double(mMin) + std::floor(steps * normalized), double(mMin), double(mMax));
    return int32_t(value);
}

int32_t AbstractIntegerValueAtomNode::getResultWithModulation(int32_t value, float modulation) const {
    // Rounds to the nearest integer, halves upwards: 3 with modulation 0.5 gives 4, with -0.5 it
    // stays 3.
    double const modulated = std::floor(double(value) + double(modulation) + 0.5);
    // NaN modulation keeps the value.
    if (std::isnan(modulated))
        return std::clamp(value, mMin, mMax);
    // Clamped before the cast, because converting a double outside the int32 range is undefined.
    return int32_t(std::clamp(modulated, double(mMin), double(mMax)));
}

void AbstractIntegerValueAtomNode::setNormalizedValueFromController(HardwareControlNode* control, double normalized) {
    setFromController(valueAt(normalized), control);
}

void AbstractIntegerValueAtomNode::adjustByStepsFromController(int steps, double min, double max,
                                                               HardwareControlNode* control) {
    // The control's normalized range, in steps of the value.
    int64_t const lower = valueAt(min);
    int64_t const upper = valueAt(max);
    // Summed in 64 bits so that a large step cannot overflow. For a value range of 0 to 10 and a
    // control range of 0 to 0.5, upper is 5: value 4 moved by 3 steps gives 7 and ends at 5.
    int64_t const moved = std::max(int64_t(mValue) + steps, lower);
    setFromController(int32_t(std::min(upper, std::min(int64_t(mMax), moved))), control);
}

void AbstractIntegerValueAtomNode::setFromController(int32_t value, HardwareControlNode* control) {
    // An unchanged value is neither set nor reported.
    if (value == mValue)
        return;
    setIntegerValue(value, MODEL_VALUE);
    reportControllerValue(engine::Arguments::createWithInt(value), control);
}

engine::ProcessableAndProcessFunc AbstractIntegerValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &AbstractIntegerValueAtomNode::processf);
}

void AbstractIntegerValueAtomNode::addEventToOutput(engine::time_fx1616 time, int32_t value) {
    // Compares the value before calcOutputValue, and mLastOutput stores that same form.
    if (value == mLastOutput)
        return;
    engine::IntEvent event;
    event.time = time;
    event.value = calcOutputValue(value);
    mEvents.getEventBuffer()->appendRecord(&event);
    mLastOutput = value;
}

void AbstractIntegerValueAtomNode::processf(engine::Context const* context) {
    // Updated first, as setIntegerValue uses it to tell whether automation is in control.
    mEnginePlaying = context->isPlaying();
    mEvents.clear();
    int32_t const before = mEvents.getEventBuffer()->getCount();
    // mModulation has room for MAX_CHUNK_FRAMES frames.
    unsigned const frames = std::min<unsigned>(context->getLen(), MAX_CHUNK_FRAMES);
    bool const connected = mValueInport->isConnected();
    if (connected) {
        engine::EventBufferBase const* events = mValueInport->getEventBuffer();
        if (events != nullptr && events->getCount() > 0) {
            // Only the last event of the chunk counts.
            int32_t const value = mValueInport->getEventAt<engine::IntEvent>(events->getCount() - 1, events)->value;
            if (value != mValue) {
                setIntegerValue(value, PRESET_OR_INPORT_VALUE);
                reportControllerValue(engine::Arguments::createWithInt(value), nullptr);
                // Sends the final value, not the inport's, since automation may still be in
                // control.
                addEventToOutput(0, mFinalAbsoluteValue);
            }
        }
    }
    bool const modulated = hasModulation();
    bool const voices = runsVoiceProcessors();
    if (modulated) {
        forEachModulationStep(*mModulation, frames, context, voices,
                              [this](engine::time_fx1616 time, float modulation) {
                                  // Each step starts from mFinalAbsoluteValue, so modulation does
                                  // not add up from step to step.
                                  addEventToOutput(time, getResultWithModulation(mFinalAbsoluteValue, modulation));
                              });
    } else {
        addEventToOutput(0, mFinalAbsoluteValue);
    }
    if (voices) {
        GenericModuleNodeVoiceMask const* mask = getVoiceMask();
        std::vector<engine::Processor*> const& processors = getProcessors();
        for (size_t voice = 0; voice < processors.size(); ++voice) {
            // Without a mask every voice runs; with one, sleeping voices and those beyond its
            // count are skipped.
            if (mask != nullptr &&
                (voice >= size_t(mask->getNumVoices()) || mask->getSleepState(int(voice)) == SleepState::Sleeping))
                continue;
            static_cast<AbstractIntegerValueAtomProcessor*>(processors[voice])->processf(context);
        }
    }
    // A connected inport can bring a value in any chunk.
    endSteppedChunk(mLastOutput, modulated || connected, mEvents.getEventBuffer()->getCount() > before);
}

void AbstractIntegerValueAtomNode::onAddProcessor(engine::Processor* processor) {
    // Processors of other types are left alone. The voice receives the address of mEvents, not a
    // copy.
    if (auto* voice = dynamic_cast<AbstractIntegerValueAtomProcessor*>(processor))
        voice->setNode(this, &mEvents);
}

void AbstractIntegerValueAtomNode::onSetIsPolyphonic(bool polyphonic) {
    applyPolyphony(polyphonic);
    if (polyphonic && !hasPolyphonicModulation())
        for (engine::Processor* processor : getProcessors())
            if (auto* voice = dynamic_cast<AbstractIntegerValueAtomProcessor*>(processor))
                voice->updateVirtualOutputForMonophonicOperation();
}

} // namespace mvr::core
