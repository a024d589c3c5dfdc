/*
 * Turns a switch's value into bool events for the audio graph. Values arrive from the model, a
 * controller, the inport or the automation chain and meet in mValue, the latest one set, and
 * mDocumentValue, the one the output is built from; the two differ while automation holds the
 * output. Each chunk, processf takes in the inport first, then writes the events with modulation
 * applied, and runs the voice processors last, as they read those events.
 */
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/Ports.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtom.h"
#include "src/main/model-cpp/atoms/values/ValueProcessors.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/sequencer/BoolAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"

#include <algorithm>
#include <cstdlib>

namespace mvr::core {

BooleanValueAtomNode::BooleanValueAtomNode(BooleanValueAtom const* atom)
    : ControlledValueAtomNode(atom),
      mModulationThreshold(atom != nullptr && atom->shouldSwitchDirectlyOnModulation() ? 0.0001f : 0.5f),
      mModulation(engine::AudioBuffer::create(MAX_CHUNK_FRAMES, 1)),
      mValueInport(static_cast<engine::EventInport*>(engine::createInport(BOOL_INPORT))) {
    bool const value = atom != nullptr && atom->getValue();
    mDocumentValue = value;
    engine::BoolEvent event;
    event.value = value;
    // Appended directly rather than through addEventToOutput, so mForceNextOutput stays set and
    // the first chunk writes the value again.
    mEvents.getEventBuffer()->appendRecord(&event);
    setBooleanValue(value, INITIAL_VALUE);
}

BooleanValueAtomNode::~BooleanValueAtomNode() {
    // The buffer comes from AudioBuffer::create and is released with free, not delete.
    std::free(mModulation);
    delete mValueInport;
}

void BooleanValueAtomNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    if (outport == nullptr) {
        mValueInport->disconnect();
        return;
    }
    mValueInport->connect(outport);
    wakeFromSleep();
}

bool BooleanValueAtomNode::getResultWithModulation(bool value, float modulation) const {
    // Reaching the threshold exactly switches in both directions: at 0.5, a modulation of -0.5
    // turns an on value off and 0.5 turns an off value on.
    return value ? modulation > -mModulationThreshold : modulation >= mModulationThreshold;
}

AutomationLaneSequencerChainBase* BooleanValueAtomNode::createCompatibleSequencerChain() const {
    return new DiscreteAutomationLaneSequencerChain<BoolAutomationEventSequencerProcessor, BooleanValueAtomNode,
                                                    bool>();
}

void BooleanValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == ValueAtom::SET_VALUE && arguments != nullptr && arguments->getCount() > 0) {
        // The preset flag is optional: without a bool in the second slot the value counts as a
        // plain model value.
        bool const preset =
            arguments->getCount() > 1 && arguments->getSlotType(1) == engine::Arguments::BOOL && arguments->getBool(1);
        setBooleanValue(arguments->getBool(0), preset ? PRESET_OR_INPORT_VALUE : MODEL_VALUE);
        return;
    }
    ValueAtomNode::onMessage(message, arguments);
}

// Audio thread from here on (object-manager thread while the node is built).

void BooleanValueAtomNode::setBooleanValue(bool value) {
    // The chain's value goes straight to the output value and is not offered to the recorder,
    // which would otherwise record automation from its own playback.
    mValue = value;
    mDocumentValue = value;
    wakeFromSleep();
}

void BooleanValueAtomNode::setBooleanValue(bool value, Source source) {
    AutomationLaneSequencerChainBase const* chain = getSequencerChain();
    // A model or controller value can be recorded whenever automation is allowed; a preset or
    // inport value also needs an existing chain and recording that is not suppressed. The initial
    // value is not recorded.
    bool const candidate = isAutomationAllowed() && getTrackRecorderNode() != nullptr &&
                           (source == MODEL_VALUE ||
                            (source == PRESET_OR_INPORT_VALUE && chain != nullptr && !isValueRecordingSuppressed()));
    // Read before mValue is overwritten, as the recorder gets both the old and the new value.
    double const previous = mValue ? 1.0 : 0.0;
    mValue = value;
    wakeFromSleep();
    bool const plays = chain != nullptr && mEnginePlaying && chain->isInterpolatorPlaying(0);
    bool const automationInControl = plays && source != INITIAL_VALUE;
    // While automation is in control, mDocumentValue keeps the played value and the new one waits
    // in mValue. Manual override or writing automation lets the new value through to the output.
    if (!automationInControl || (getFlags() & (MANUAL_OVERRIDE | WRITING_AUTOMATION)) != 0) {
        mDocumentValue = value;
        if (!isProcessing())
            writeReadoutWord(value ? 1 : 0);
    }
    if (candidate)
        reportToRecorder(plays ? TrackRecorderNode::AUTOMATED_VALUE_CHANGE : TrackRecorderNode::VALUE_CHANGE,
                         value ? 1.0 : 0.0, previous);
}

void BooleanValueAtomNode::setNormalizedValueFromController(HardwareControlNode* control, double normalized) {
    setFromController(normalized >= 0.5, control);
}

void BooleanValueAtomNode::adjustByStepsFromController(int steps, double, double, HardwareControlNode* control) {
    // An on switch counts as 1 and an off one as 0: on with one step down gives 0, off; off with
    // one step up gives 1, on; zero steps change nothing.
    setFromController(int(mValue) + steps > 0, control);
}

void BooleanValueAtomNode::setFromController(bool value, HardwareControlNode* control) {
    // A control that repeats the present value causes neither a recording nor a report to the
    // model.
    if (value == mValue)
        return;
    setBooleanValue(value, MODEL_VALUE);
    reportControllerValue(engine::Arguments::createWithBool(value), control);
}

engine::ProcessableAndProcessFunc BooleanValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &BooleanValueAtomNode::processf);
}

void BooleanValueAtomNode::addEventToOutput(engine::time_fx1616 time, bool value) {
    // mLastOutput starts as false, so without the forced first output a switch that starts off
    // would write no event in its first chunk.
    if (value == mLastOutput && !mForceNextOutput)
        return;
    mForceNextOutput = false;
    engine::BoolEvent event;
    event.time = time;
    event.value = value;
    mEvents.getEventBuffer()->appendRecord(&event);
    mLastOutput = value;
}

void BooleanValueAtomNode::processf(engine::Context const* context) {
    mEnginePlaying = context->isPlaying();
    mEvents.clear();
    // Counted after the clear, so the comparison at the end sees just the events this chunk
    // appended.
    int32_t const before = mEvents.getEventBuffer()->getCount();
    unsigned const frames = std::min<unsigned>(context->getLen(), MAX_CHUNK_FRAMES);
    bool const connected = mValueInport->isConnected();
    if (connected) {
        engine::EventBufferBase const* events = mValueInport->getEventBuffer();
        if (events != nullptr && events->getCount() > 0) {
            // The last event of the chunk decides: on, off, on arrives as on, and is dropped if
            // the switch is already on.
            bool const value = mValueInport->getEventAt<engine::BoolEvent>(events->getCount() - 1, events)->value;
            if (value != mValue) {
                setBooleanValue(value, PRESET_OR_INPORT_VALUE);
                reportControllerValue(engine::Arguments::createWithBool(value), nullptr);
            }
        }
    }
    bool const modulated = hasModulation();
    bool const voices = runsVoiceProcessors();
    if (modulated) {
        // Each step starts from mDocumentValue and not from the previous result, so the switch
        // returns to its own value once the modulation falls back.
        forEachModulationStep(*mModulation, frames, context, voices,
                              [this](engine::time_fx1616 time, float modulation) {
                                  addEventToOutput(time, getResultWithModulation(mDocumentValue, modulation));
                              });
    } else {
        addEventToOutput(0, mDocumentValue);
    }
    if (voices) {
        GenericModuleNodeVoiceMask const* mask = getVoiceMask();
        std::vector<engine::Processor*> const& processors = getProcessors();
        for (size_t voice = 0; voice < processors.size(); ++voice) {
            // Voices beyond the mask's count and sleeping ones are skipped; without a mask every
            // voice runs.
            if (mask != nullptr &&
                (voice >= size_t(mask->getNumVoices()) || mask->getSleepState(int(voice)) == SleepState::Sleeping))
                continue;
            static_cast<BooleanValueAtomProcessor*>(processors[voice])->processf(context);
        }
    }
    // A connected inport can bring a value in any chunk.
    endSteppedChunk(mLastOutput ? 1 : 0, modulated || connected, mEvents.getEventBuffer()->getCount() > before);
}

void BooleanValueAtomNode::onAddProcessor(engine::Processor* processor) {
    if (auto* voice = dynamic_cast<BooleanValueAtomProcessor*>(processor))
        voice->setNode(this, &mEvents);
}

void BooleanValueAtomNode::onSetIsPolyphonic(bool polyphonic) {
    applyPolyphony(polyphonic);
    // With no polyphonic modulation the voices have nothing of their own to add, so they are
    // switched to the node's shared events.
    if (polyphonic && !hasPolyphonicModulation())
        for (engine::Processor* processor : getProcessors())
            if (auto* voice = dynamic_cast<BooleanValueAtomProcessor*>(processor))
                voice->updateVirtualOutputForMonophonicOperation();
}

} // namespace mvr::core
