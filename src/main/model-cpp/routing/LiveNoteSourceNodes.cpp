#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"
#include "src/main/model-cpp/atoms/NoteLedAtomNode.h"
#include "src/main/model-cpp/midi/NoteLatchComponentNode.h"

namespace mvr::core {

// ---- shared ----

LiveNoteSourceNode::LiveNoteSourceNode(EngineObject const* object)
    : NoteSourceNode(object), mOutport(NOTE_EVENT_PORT_TYPE, OUTPORT_ROOM) {}

LiveNoteSourceNode::~LiveNoteSourceNode() = default;

void LiveNoteSourceNode::init() {
    setNotePortToUse(&mOutport);
    connectNoteLed();
}

engine::Outport* LiveNoteSourceNode::getOutport(unsigned int) {
    return getNoteOutport();
}

void LiveNoteSourceNode::buildNoteLedNode(EngineObject* led) {
    bool owned = false;
    EngineObjectNode* node = buildPartNode(led, owned);
    mNoteLed.reset(node, owned);
}

void LiveNoteSourceNode::connectNoteLed() {
    if (!mNoteLed)
        return;
    mNoteLed->setParentProcessable(this);
    mNoteLed->connectInport(0, getNoteOutport());
}

void LiveNoteSourceNode::processNoteLed(engine::Context const* context) {
    if (mNoteLed)
        mNoteLed->process(context);
}

// ---- computer keyboard ----

engine::ProcessableAndProcessFunc ComputerKeyboardSourceNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &ComputerKeyboardSourceNode::processf);
}

void ComputerKeyboardSourceNode::processf(engine::Context const* context) {
    LiveNoteQueues::NoteRing& ring = LiveNoteQueues::get().getComputerKeyboard();
    engine::NoteEvent event;
    for (size_t taken = 0; taken < LiveNoteQueues::ROOM && ring.pop(event); ++taken)
        events().addEvent(event);
    processNoteLed(context);
}

void ComputerKeyboardSourceNode::afterProcess() {
    events().clear();
}

// ---- on-screen keyboard ----

engine::ProcessableAndProcessFunc OnscreenKeyboardSourceNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &OnscreenKeyboardSourceNode::processf);
}

void OnscreenKeyboardSourceNode::processf(engine::Context const* context) {
    LiveNoteQueues::NoteRing& ring = LiveNoteQueues::get().getOnscreenKeyboard();
    // Empties the outport and sets the 20 ms default ramp.
    mTracker.beforeProcess(events(), context);
    engine::NoteEvent event;
    for (int taken = 0; taken < EVENTS_PER_CHUNK && ring.pop(event); ++taken) {
        switch (event.type) {
        case engine::NoteEvent::NOTE_ON:
            mTracker.startNote(event.time, 0, event.key, event.transition.value);
            mHasNoteOn = true;
            mNoteOnTime = event.time;
            mNoteOnKey = event.key;
            break;
        case engine::NoteEvent::NOTE_OFF:
            mTracker.stopNote(event.time, 0, event.key, event.transition.value);
            break;
        case engine::NoteEvent::TRANSPOSE:
        case engine::NoteEvent::TIMBRE:
        case engine::NoteEvent::PRESSURE: {
            bool const immediate = mHasNoteOn && event.time == mNoteOnTime && event.key == mNoteOnKey;
            mTracker.updateParameter(event.time, event.type, 0, event.key, event.transition.value, immediate);
            break;
        }
        default:
            break;
        }
    }
    mTracker.afterProcess(events(), context);
    processNoteLed(context);
}

// ---- omni ----

OmniNoteSourceNode::OmniNoteSourceNode(EngineObject const* object) : LiveNoteSourceNode(object) {
    mSortScratch.reserve(SORT_ROOM);
}

void OmniNoteSourceNode::processInports(engine::Context const*, engine::EventOutport const* const* buffers,
                                        size_t count) {
    NoteEventBuffer& out = events();
    out.clear();
    if (count > MAX_BUFFERS)
        count = MAX_BUFFERS;
    if (count == 1) {
        appendNoteEvents(out, buffers[0]);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        appendNoteEvents(out, buffers[i]);
    sortNoteEventsByTime(out, mSortScratch);
}

void OmniNoteSourceNode::afterProcess(engine::Context const* context) {
    processNoteLed(context);
}

// ---- arpeggiator ----

NoteSourceArpeggiatorNode::NoteSourceArpeggiatorNode(EngineObject const* object, Settings const& settings)
    : ComponentNode(object), mSettings(settings), mOutport(NOTE_EVENT_PORT_TYPE, LiveNoteSourceNode::OUTPORT_ROOM) {}

void NoteSourceArpeggiatorNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == RELEASE_NOTES) {
        mReleaseRequested = true;
        return;
    }
    if (arguments == nullptr || arguments->getCount() < 1) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    switch (message) {
    case SET_ENABLED:
        mSettings.enabled = arguments->getBool(0);
        break;
    case SET_RATE:
        mSettings.rate = arguments->getDouble(0);
        break;
    case SET_SHUFFLE:
        mSettings.shuffle = arguments->getBool(0);
        break;
    case SET_GATE_LENGTH:
        mSettings.gateLength = arguments->getDouble(0);
        break;
    case SET_MODE:
        mSettings.mode = arguments->getInt(0);
        break;
    case SET_USE_PRESSURE_TO_VELOCITY:
        mSettings.usePressureToVelocity = arguments->getBool(0);
        break;
    case SET_OCTAVES:
        mSettings.octaves = arguments->getInt(0);
        break;
    default:
        ComponentNode::onMessage(message, arguments);
        break;
    }
}

engine::Outport* NoteSourceArpeggiatorNode::getOutport(unsigned int) {
    return &mOutport;
}

void NoteSourceArpeggiatorNode::connectInport(unsigned int, engine::Outport const* outport) {
    mInput = static_cast<engine::EventOutport const*>(outport);
}

engine::ProcessableAndProcessFunc NoteSourceArpeggiatorNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteSourceArpeggiatorNode::processf);
}

void NoteSourceArpeggiatorNode::processf(engine::Context const*) {
    NoteEventBuffer& out = *noteBufferOf(&mOutport);
    out.clear();
    bool sort = false;
    if (mReleaseRequested) {
        sort = mSounding.appendReleases(out) > 0;
        mSounding.clear();
        mReleaseRequested = false;
    }
    unsigned const first = out.getCount();
    appendNoteEvents(out, mInput);
    for (unsigned k = first; k < out.getCount(); ++k)
        mSounding.follow(*out.getEvent(k));
    if (sort)
        sortNoteEventsByTime(out);
}

// ---- control script ----

ControlScriptNoteSourceNode::ControlScriptNoteSourceNode(EngineObject const* object, int32_t noteInputId,
                                                         bool includeInAllInputs)
    : LiveNoteSourceNode(object), mNoteInputId(noteInputId), mIncludeInAllInputs(includeInAllInputs),
      mInput(NOTE_EVENT_PORT_TYPE, INPUT_ROOM) {}

ControlScriptNoteSourceNode::~ControlScriptNoteSourceNode() = default;

void ControlScriptNoteSourceNode::setNoteLatchNode(EngineObjectNode* node, bool owned) {
    mLatch.reset(node, owned);
}

void ControlScriptNoteSourceNode::init() {
    engine::EventOutport* stage = &mInput;
    if (mLatch) {
        mLatch->setParentProcessable(this);
        mLatch->connectInport(0, stage);
        mLatch->configureProcessFunc();
        stage = static_cast<engine::EventOutport*>(mLatch->getOutport(0));
    }
    if (mArpeggiator) {
        mArpeggiator->setParentProcessable(this);
        mArpeggiator->connectInport(0, stage);
        mArpeggiator->configureProcessFunc();
        stage = mArpeggiator->getNoteOutport();
    }
    setNotePortToUse(stage);
    connectNoteLed();
}

void ControlScriptNoteSourceNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_INCLUDE_IN_ALL_INPUTS && arguments != nullptr && arguments->getCount() >= 1)
        mIncludeInAllInputs = arguments->getBool(0);
}

engine::ProcessableAndProcessFunc ControlScriptNoteSourceNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &ControlScriptNoteSourceNode::processf);
}

engine::Outport* ControlScriptNoteSourceNode::getOutport(unsigned int) {
    return getNoteOutport();
}

bool ControlScriptNoteSourceNode::shouldBePartOfOMNI() const {
    return mIncludeInAllInputs && mNoteInputId >= 0 && mNoteInputId < LiveNoteQueues::NOTE_INPUT_IDS &&
           LiveNoteQueues::get().shouldNoteSourceBePartOfOmni(mNoteInputId);
}

void ControlScriptNoteSourceNode::setTotalProcessingDelay(int delay) {
    if (mArpeggiator)
        mArpeggiator->setTotalProcessingDelay(delay);
}

void ControlScriptNoteSourceNode::processf(engine::Context const* context) {
    noteBufferOf(&mInput)->clear();
    if (mNoteInputId >= 0) {
        mConverter.beforeProcess(context, mInput);
        if (LiveNoteQueues::MidiRing* ring = LiveNoteQueues::get().getNoteInput(mNoteInputId)) {
            TimedMidiMessage message;
            // Every waiting message at the start of the chunk; the queued times are not used.
            while (ring->pop(message))
                mConverter.processMidiEvent(mInput, engine::MidiEvent{0, message.message});
        }
        mConverter.afterProcess(context, mInput);
    }
    // The latch reads the input, the arpeggiator the latch, the LED the arpeggiator.
    if (mLatch)
        mLatch->process(context);
    if (mArpeggiator)
        mArpeggiator->process(context);
    processNoteLed(context);
}

// ---- direct MIDI input ----

DirectMidiNoteSourceNode::DirectMidiNoteSourceNode(EngineObject const* object, base::core::String const& deviceName,
                                                   int32_t deviceIndex)
    : NoteSourceNode(object), mPort(MidiPortUse::Direction::Input, deviceName, deviceIndex) {
    mPort.open();
}

engine::Outport* DirectMidiNoteSourceNode::getOutport(unsigned int) {
    return getNoteOutport();
}

} // namespace mvr::core
