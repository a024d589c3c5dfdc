/*
 * Merges two streams into one note output: the notes from inport 0 and the MIDI that the
 * parameters emit. In a block the run list calls the parameters, they append to a scratch buffer
 * through addEventFromChild, and the sorted scratch goes into a ring. processf then copies the
 * input notes, adds the ring events that are due and shifts the rest back by a block. Adding,
 * removing or invalidating a child only flags the run list, which the next block rebuilds. init
 * must come before processing, since it sizes the ring.
 */
#include "src/main/model-cpp/track/MidiParameterContainerNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtomNode.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"
#include "src/main/model-cpp/track/MidiParameterContainer.h"

namespace mvr::core {

namespace {

constexpr engine::PortType NOTE_EVENTS = 12;

engine::NoteEvent* notesOf(engine::EventOutport& port) {
    return static_cast<engine::NoteEvent*>(port.getEventBuffer()->getRecord(0));
}

// Stable and in place: equal times keep their order, and nothing is allocated.
void sortByTime(engine::NoteEvent* events, size_t count) {
    // Insertion sort; the strict comparison is what keeps equal times in order. Times 5, 9, 5
    // become 5, 5, 9: the last 5 passes the 9 and stops behind the first.
    for (size_t i = 1; i < count; ++i) {
        engine::NoteEvent const moving = events[i];
        size_t j = i;
        for (; j > 0 && events[j - 1].time > moving.time; --j)
            events[j] = events[j - 1];
        events[j] = moving;
    }
}

} // namespace

MidiParameterContainerNode::MidiParameterContainerNode(MidiParameterContainer* container)
    : ComponentNodeWithChildren(container), mContainer(container), mOutput(NOTE_EVENTS, EVENT_CAPACITY),
      mChildEvents(NOTE_EVENTS, EVENT_CAPACITY) {}

MidiParameterContainerNode::~MidiParameterContainerNode() = default;

void MidiParameterContainerNode::init() {
    ComponentNodeWithChildren::init();
    mRing.assign(RING_SIZE, engine::NoteEvent());
    if (mContainer != nullptr) {
        // Reserved here because the audio thread fills the list only up to its capacity; 3
        // parameters reserve room for 67.
        mRunList.reserve(size_t(mContainer->getParameterCount()) + RUN_LIST_RESERVE);
        initChildType(PARAMETERS, mContainer->getParametersRelationship());
    } else {
        mRunList.reserve(RUN_LIST_RESERVE);
    }
}

void MidiParameterContainerNode::afterInit() {
    ComponentNodeWithChildren::afterInit();
    for (EngineObjectNode* child : mParameters.getChildren())
        child->afterInit();
}

void MidiParameterContainerNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index == 0)
        mInput = dynamic_cast<engine::EventOutport const*>(outport);
}

engine::Outport* MidiParameterContainerNode::getOutport(unsigned int index) {
    return index == 0 ? &mOutput : nullptr;
}

NodeChildContainerBase* MidiParameterContainerNode::getChildContainer(unsigned int childType) const {
    return childType == PARAMETERS ? const_cast<NodeChildContainer<EngineObjectNode>*>(&mParameters) : nullptr;
}

void MidiParameterContainerNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != PARAMETERS)
        unknownChildType();
    mParameters.addChild(child, index);
    if (auto* parameter = dynamic_cast<MidiParameterAtomNode*>(child))
        parameter->setContainer(this);
    // A parameter that falls asleep or wakes tells the container, which then rebuilds its run list.
    child->setParentProcessable(this);
    mRebuild = true;
}

void MidiParameterContainerNode::doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != PARAMETERS)
        unknownChildType();
    // The parameter may already belong to another container, whose link must stay.
    if (auto* parameter = dynamic_cast<MidiParameterAtomNode*>(child); parameter && parameter->getContainer() == this)
        parameter->setContainer(nullptr);
    if (child != nullptr && child->getParentProcessable() == this)
        child->setParentProcessable(nullptr);
    mParameters.removeChild(index);
    mRebuild = true;
}

void MidiParameterContainerNode::doClearChildNodes(unsigned int childType) {
    if (childType != PARAMETERS)
        unknownChildType();
    // The links back are cut while the list still holds the children; after the clear they could
    // not be reached from here.
    for (EngineObjectNode* child : mParameters.getChildren())
        if (auto* parameter = dynamic_cast<MidiParameterAtomNode*>(child);
            parameter && parameter->getContainer() == this)
            parameter->setContainer(nullptr);
    for (EngineObjectNode* child : mParameters.getChildren())
        if (child->getParentProcessable() == this)
            child->setParentProcessable(nullptr);
    mParameters.clearChildren();
    mRebuild = true;
}

void MidiParameterContainerNode::childProcessableWasInvalidated(engine::Processable*) {
    mRebuild = true;
}

void MidiParameterContainerNode::addEventFromChild(engine::MidiEvent const& midi) {
    engine::NoteEvent event;
    event.time = midi.time;
    event.type = engine::NoteEvent::WRAPPED_MIDI;
    event.midi = midi.midi;
    event.channel = PreviewNotePlayerNode::channelOfStatus(midi.midi);
    mChildEvents.getEventBuffer()->appendRecord(&event);
}

// Audio thread.
void MidiParameterContainerNode::processf(engine::Context const* context) {
    // Without parameters to run, nothing new reaches the ring: an empty container costs this test, the
    // copy of the track's notes and the drain of a ring that is empty.
    if (mRebuild || !mRunList.empty())
        collectParameterEvents(context);

    engine::EventBufferBase* out = mOutput.getEventBuffer();
    out->clear();
    if (mInput != nullptr)
        out->copyEvents(mInput->getEventBuffer());
    int64_t const len = context->getLen();
    // An event is due when its sample plus the delay falls inside this block. With a length of 512
    // and a delay of 600 the limit is -88: an event at sample 100 waits, is shifted to -412, and
    // in the next block leaves at sample 188.
    int64_t const limit = len - mAbsoluteDelay;
    while (mRead != mWrite) {
        engine::NoteEvent event = mRing[mRead];
        // Stopping at the first event not yet due relies on the ring being in time order.
        if ((event.time >> 8) >= limit)
            break;
        mRead = (mRead + 1) & RING_MASK;
        // Times count 256 to a sample; the shift drops the fraction, so a delayed event lands on a
        // whole sample.
        event.time = engine::time_fx1616(((event.time >> 8) + mAbsoluteDelay) * 256);
        out->appendRecord(&event);
    }
    // The ring events were appended after the input notes, so the output has to be sorted as a
    // whole.
    if (out->getCount() > 0)
        sortByTime(notesOf(mOutput), out->getCount());
    // Waiting events are kept relative to the start of the coming block, so their times can be
    // negative.
    for (size_t i = mRead; i != mWrite; i = (i + 1) & RING_MASK)
        mRing[i].time = engine::time_fx1616(mRing[i].time - len * 256);
}

void MidiParameterContainerNode::collectParameterEvents(engine::Context const* context) {
    mChildEvents.getEventBuffer()->clear();
    if (mRebuild) {
        // Cleared before the parameters run, so that an invalidation during the run is kept for
        // the next block.
        mRebuild = false;
        mRunList.clear();
        for (EngineObjectNode* child : mParameters.getChildren())
            if (child->getProcessFunc().hasFunction() && child->isProcessing() && mRunList.size() < mRunList.capacity())
                mRunList.push_back(child->getProcessFunc());
    }
    for (engine::ProcessableAndProcessFunc const& entry : mRunList)
        entry.call(context);

    engine::EventBufferBase* children = mChildEvents.getEventBuffer();
    sortByTime(notesOf(mChildEvents), children->getCount());
    for (unsigned i = 0; i < children->getCount(); ++i) {
        // One slot stays unused, since equal indices mean an empty ring: it holds at most 16383
        // events. When it is full the new event is dropped and the waiting ones are kept.
        if (((mWrite + 1) & RING_MASK) == mRead) {
            ++mDropped;
            continue;
        }
        mRing[mWrite] = notesOf(mChildEvents)[i];
        mWrite = (mWrite + 1) & RING_MASK;
    }
}

} // namespace mvr::core
