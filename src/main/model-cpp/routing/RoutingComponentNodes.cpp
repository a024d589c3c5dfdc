/*
 * Carries audio and notes across a device's boundary by driving a wrapped node from the
 * component's own process step. Source nodes first run their selector unless its track is
 * responsible for that, then forward the selector's output, else a connected fallback, else
 * nothing. Destination nodes hand their inport to the pulled selectable source while the graph is
 * wired and run that source each chunk. The pulled node's start, stop and choice of process
 * function go through the destination as well.
 */
#include "src/main/model-cpp/routing/RoutingComponentNodes.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"
#include "src/main/model-cpp/routing/SelectorNodes.h"

#include <string>

namespace mvr::core {

engine::EventOutport DUMMY_TRIGGER_PORT QUENDA_AT_PROCESS_START(17){NOTE_TRIGGER_EVENT_PORT_TYPE, 32};

// ---- sources into a device ----

SourceRoutingComponentNode::SourceRoutingComponentNode(EngineObject const* object, SourceSelectorNode* selector,
                                                       bool hasSource)
    : ComponentNode(object), mSelector(selector), mHasSource(hasSource) {}

// The selector belongs to the component, so its node goes with this one.
SourceRoutingComponentNode::~SourceRoutingComponentNode() {
    if (mOwnsSelector)
        delete mSelector;
}

// Only a has-source message that carries an argument is consumed here; one without arguments goes
// to the base class like an unknown message and leaves the flag unchanged.
void SourceRoutingComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_HAS_SOURCE && arguments != nullptr && arguments->getCount() >= 1) {
        mHasSource = arguments->getBool(0);
        return;
    }
    ComponentNode::onMessage(message, arguments);
}

void SourceRoutingComponentNode::processSelectorIfNeeded(engine::Context const* context) {
    if (mSelector == nullptr)
        return;
    SourceIoBusNode* source = mSelector->getSource();
    // This is the exact opposite of the selector's shouldProcessBeforeRecording(): in the skipped
    // case its processf would return at once, because the track's recorder runs the notes.
    if (source == nullptr || source->isLiveInput() || mSelector->getTrack() == nullptr)
        mSelector->processf(context);
}

engine::ProcessableAndProcessFunc AudioSourceRoutingComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &AudioSourceRoutingComponentNode::processf);
}

engine::Outport* AudioSourceRoutingComponentNode::getOutport(unsigned int) {
    return &mOutput;
}

// The output is a proxy, so no samples are copied: each chunk it is pointed at the port chosen for
// that chunk. The selector has to run first, since its delayed audio is filled by that run.
void AudioSourceRoutingComponentNode::processf(engine::Context const* context) {
    processSelectorIfNeeded(context);
    engine::AudioOutport const* chosen = nullptr;
    if (SourceSelectorNode* selector = getSelector(); selector != nullptr && selector->getAudioSource() != nullptr)
        chosen = selector->getDelayCompensatedAudioOutport();
    // The order of preference is selected source, connected fallback, silence. The stereo null
    // port comes last so that the proxy has a target even with nothing selected or connected.
    if (chosen == nullptr)
        chosen = mFallback;
    if (chosen == nullptr)
        chosen = &engine::NULLPORT_STEREO;
    mForwarded = chosen;
    mOutput.setTarget(chosen);
}

// The cast relies on the graph connecting only ports of the stereo audio type this node reports. A
// null outport clears the fallback, and processf then forwards silence.
void SidechainAudioSourceRoutingComponentNode::connectInport(unsigned int, engine::Outport const* outport) {
    mFallback = static_cast<engine::AudioOutport const*>(outport);
}

// ---- note sidechain ----

NoteSourceRoutingComponentNode::NoteSourceRoutingComponentNode(EngineObject const* object, SourceSelectorNode* selector,
                                                               bool hasSource)
    : SourceRoutingComponentNode(object, selector, hasSource), mOutput(NOTE_EVENT_PORT_TYPE, OUTPUT_ROOM) {}

engine::ProcessableAndProcessFunc NoteSourceRoutingComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteSourceRoutingComponentNode::processf);
}

engine::Outport* NoteSourceRoutingComponentNode::getOutport(unsigned int) {
    return &mOutput;
}

// Answers null if there is no selector, no selected note source, or a port without an event
// buffer, so callers need one null test to know whether the selector supplies notes.
engine::EventOutport const* NoteSourceRoutingComponentNode::getSourceSelecterBuffer() const {
    SourceSelectorNode* selector = getSelector();
    if (selector == nullptr || selector->getNoteSource() == nullptr)
        return nullptr;
    engine::EventOutport const* notes = selector->getDelayCompensatedNoteOutport();
    return notes != nullptr && notes->getEventBuffer() != nullptr ? notes : nullptr;
}

// There is at most one buffer to merge, so the index is ignored. The inport counts only while the
// selector offers none; the two are not mixed.
engine::EventOutport const* NoteSourceRoutingComponentNode::getEventBufferToMerge(int) const {
    engine::EventOutport const* selected = getSourceSelecterBuffer();
    return selected != nullptr ? selected : mInport;
}

int NoteSourceRoutingComponentNode::getBufferCountToMerge() const {
    return getEventBufferToMerge(0) != nullptr ? 1 : 0;
}

// While the selector supplies the notes, the inport is not what is being forwarded, so rewiring it
// cuts off no sounding note and no release is requested.
void NoteSourceRoutingComponentNode::connectInport(unsigned int, engine::Outport const* outport) {
    mInport = static_cast<engine::EventOutport const*>(outport);
    // Notes that came through the old connection would never end: they are released next chunk.
    if (getSourceSelecterBuffer() == nullptr)
        mRelease = true;
}

// Forwards this chunk's notes and keeps track of which are still sounding, so that processf can
// end them after connectInport has replaced the connection they came through.
void NoteSourceRoutingComponentNode::processf(engine::Context const* context) {
    processSelectorIfNeeded(context);
    NoteEventBuffer& out = *noteBufferOf(&mOutput);
    out.clear();
    bool sort = false;
    if (mRelease) {
        if (mSounding.appendReleases(out) > 0)
            sort = true;
        // The old notes are forgotten before the new events are followed below; clearing later
        // would also lose the notes that start in this chunk.
        mSounding.clear();
        mRelease = false;
    }
    // Marks where the forwarded events begin, so that the releases written above are not followed
    // as input. With 2 releases and 3 forwarded events, first is 2 and events 2 to 4 are followed.
    unsigned const first = out.getCount();
    appendNoteEvents(out, getEventBufferToMerge(0));
    for (unsigned k = first; k < out.getCount(); ++k)
        mSounding.follow(*out.getEvent(k));
    // Releases stand ahead of the forwarded events whatever their times, so the buffer is put back
    // in time order. Without releases the order of the input is kept as it is.
    if (sort)
        sortNoteEventsByTime(out);
}

// ---- outputs of a device ----

DestinationRoutingComponentNode::DestinationRoutingComponentNode(EngineObject const* object, EngineObjectNode* pulled)
    : ComponentNode(object), mPulled(pulled) {}

// The pulled source belongs to the component, so its node goes with this one.
DestinationRoutingComponentNode::~DestinationRoutingComponentNode() {
    if (mOwnsPulled)
        delete mPulled;
}

// The pulled node is run from inside processf, not returned here, so its own process function has
// to be configured along with this one.
engine::ProcessableAndProcessFunc DestinationRoutingComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (mPulled != nullptr)
        mPulled->configureProcessFunc();
    return engine::ProcessableAndProcessFunc::of(this, &DestinationRoutingComponentNode::processf);
}

// Nothing flows out of the component into the device; the dependency port only orders the graph.
engine::Outport* DestinationRoutingComponentNode::getOutport(unsigned int index) {
    return index == 0 ? &DUMMY_TRIGGER_PORT : nullptr;
}

// The pulled node is started and stopped together with this node, as processf is what runs it.
void DestinationRoutingComponentNode::startProcessing() {
    ComponentNode::startProcessing();
    if (mPulled != nullptr)
        mPulled->startProcessing();
}

void DestinationRoutingComponentNode::stopProcessing() {
    ComponentNode::stopProcessing();
    if (mPulled != nullptr)
        mPulled->stopProcessing();
}

void DestinationRoutingComponentNode::processf(engine::Context const* context) {
    if (mPulled != nullptr)
        mPulled->process(context);
}

// A pulled node of another kind, or none, leaves the connection without effect. The const is cast
// away because the source's setter takes a mutable port.
void AudioDestinationRoutingComponentNode::connectInport(unsigned int, engine::Outport const* outport) {
    if (auto* source = dynamic_cast<SelectableAudioSourceNode*>(getPulledNode()))
        source->setOutportToRepresent(
            const_cast<engine::AudioOutport*>(static_cast<engine::AudioOutport const*>(outport)));
}

engine::PortType NoteDestinationRoutingComponentNode::getInPortType(unsigned int index) const {
    return index == 1 ? INT_EVENT_PORT_TYPE : NOTE_EVENT_PORT_TYPE;
}

void NoteDestinationRoutingComponentNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index == 0) {
        if (auto* source = dynamic_cast<SelectableNoteSourceNode*>(getPulledNode()))
            source->setNotePortToUse(
                const_cast<engine::EventOutport*>(static_cast<engine::EventOutport const*>(outport)));
    } else if (index == 1) {
        mChannel = static_cast<engine::EventOutport const*>(outport);
    } else {
        QUENDA_ILLEGAL_STATE(base::core::String(("Unknown port index " + std::to_string(index)).c_str()));
    }
}

// Applies a channel change before the pulled source runs, so that it already holds for this
// chunk's notes. Only the first channel event of a chunk is read.
void NoteDestinationRoutingComponentNode::processf(engine::Context const* context) {
    if (mChannel != nullptr && mChannel->getNumEvents() > 0) {
        int32_t const channel = mChannel->getEventAt<engine::IntEvent>(0)->value;
        auto* source = dynamic_cast<SelectableNoteSourceNode*>(getPulledNode());
        // Values outside 0 to 15 are ignored and the previous channel stays: 15 is taken, 16 is
        // not.
        if (source != nullptr && channel >= 0 && channel <= 15)
            source->setMidiChannel(static_cast<int8_t>(channel));
    }
    DestinationRoutingComponentNode::processf(context);
}

} // namespace mvr::core
