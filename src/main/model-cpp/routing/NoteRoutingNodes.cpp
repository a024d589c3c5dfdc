/*
 * Carries note events from sources to destinations and tracks what each source left sounding.
 * Removing a source marks its slot; the next processf() turns the marks into releases, handled
 * ahead of that chunk's events, leaving out notes another tracked source still holds. The plain
 * bus gathers its sources in one outport and sorts when needed, the device destination adds a mask
 * of channels whose routing changed, and the direct one feeds its converter source by source
 * without merging. Removal hooks look the source up by index, so it must still be in the list when
 * they run.
 */
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"

namespace mvr::core {

// ---- selectable note source ----

void SelectableNoteSourceNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Both messages carry their value in argument 0, so one without arguments changes nothing.
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    if (message == SET_MIDI_CHANNEL)
        changeMidiChannel(arguments->getInt(0));
    else if (message == SET_RECORDING_DELAY)
        mRecordingDelay = arguments->getInt(0);
}

void SelectableNoteSourceNode::changeMidiChannel(int channel) {
    if (channel < 0 || channel > 15)
        return;
    // Told before the member changes, because the destination has to mark the old channel as well
    // as the new one.
    if (mRoutedDestination != nullptr)
        mRoutedDestination->onSourceChannelChanged(mMidiChannel, channel);
    mMidiChannel = static_cast<int8_t>(channel);
}

engine::Outport* SelectableNoteSourceNode::getOutport(unsigned int) {
    return getNoteOutport();
}

// ---- per-source tracking ----

SoundingNotes* SourceNoteTracker::notesOf(EngineObjectNode const* source) {
    if (source == nullptr)
        return nullptr;
    // The search goes on past the first free slot, since the source's own slot may come later. A
    // removed slot does not match, so a source added again before the next chunk gets a fresh slot
    // while its old notes wait for release.
    Slot* free = nullptr;
    for (Slot& slot : mSlots) {
        if (slot.source == source && !slot.removed)
            return &slot.notes;
        if (slot.source == nullptr && free == nullptr)
            free = &slot;
    }
    if (free == nullptr)
        return nullptr;
    free->source = source;
    free->notes.clear();
    return &free->notes;
}

bool SourceNoteTracker::markRemoved(EngineObjectNode const* source) {
    for (Slot& slot : mSlots) {
        if (slot.source == source && source != nullptr && !slot.removed) {
            slot.removed = true;
            ++mRemovedCount;
            return true;
        }
    }
    return false;
}

void SourceNoteTracker::takeRemoved(SoundingNotes& released) {
    released.clear();
    for (Slot& slot : mSlots) {
        if (slot.removed) {
            released.unite(slot.notes);
            slot = Slot();
        }
    }
    mRemovedCount = 0;
}

void SourceNoteTracker::collectHeld(SoundingNotes& held) const {
    held.clear();
    for (Slot const& slot : mSlots) {
        // Removed slots are left out; otherwise a source's own notes would count as held and block
        // their release.
        if (slot.source != nullptr && !slot.removed)
            held.unite(slot.notes);
    }
}

// ---- note destination ----

NoteDestinationNode::NoteDestinationNode(EngineObject const* object)
    : DestinationIoBusNode(object), mOutput(NOTE_EVENT_PORT_TYPE, INITIAL_EVENT_ROOM) {
    mSortScratch.reserve(SORT_ROOM);
}

engine::ProcessableAndProcessFunc NoteDestinationNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteDestinationNode::processf);
}

engine::Outport* NoteDestinationNode::getOutport(unsigned int) {
    return &mOutput;
}

NoteSourceNode* NoteDestinationNode::getNoteSourceAt(size_t index) const {
    return index < getSourceCount() ? dynamic_cast<NoteSourceNode*>(getSourceAt(index)) : nullptr;
}

engine::EventOutport* NoteDestinationNode::getEventBufferToMerge(int index) const {
    NoteSourceNode const* source = index >= 0 ? getNoteSourceAt(size_t(index)) : nullptr;
    return source != nullptr ? source->getNoteOutport() : nullptr;
}

void NoteDestinationNode::onRemoveSource(int index) {
    EngineObjectNode const* source = getSourceAt(size_t(index));
    // A source without a node passed nothing on.
    if (source != nullptr && !mTracker.markRemoved(source))
        mUntrackedSourceRemoved = true;
}

// Audio thread.
void NoteDestinationNode::processf(engine::Context const*) {
    NoteEventBuffer& out = *noteBufferOf(&mOutput);
    out.clear();
    size_t const count = getSourceCount();
    // With one source and no releases the events stay in the order delivered; appending several
    // sources one after another can leave their times out of order.
    bool sort = count > 1;

    if (mTracker.hasRemoved() || mUntrackedSourceRemoved) {
        SoundingNotes held;
        mTracker.collectHeld(held);
        SoundingNotes released;
        mTracker.takeRemoved(released);
        // A source that had no slot of its own: what no tracked source holds goes once at most one
        // source is left.
        if (mUntrackedSourceRemoved && count <= 1) {
            released.unite(mSounding);
            mUntrackedSourceRemoved = false;
        }
        if (released.appendReleases(out, &held) > 0)
            sort = true;
    }
    for (size_t i = 0; i < count; ++i) {
        engine::EventOutport const* in = getEventBufferToMerge(static_cast<int>(i));
        // Marks where this source's events start, so its slot follows no one else's: with 2
        // releases already in the buffer and 3 events appended, first is 2 and k runs from 2 to 4.
        unsigned const first = out.getCount();
        appendNoteEvents(out, in);
        if (SoundingNotes* notes = mTracker.notesOf(getSourceAt(i))) {
            for (unsigned k = first; k < out.getCount(); ++k)
                notes->follow(*out.getEvent(k));
        }
    }
    // The bus-wide set mirrors what the bus has passed on.
    for (unsigned k = 0; k < out.getCount(); ++k)
        mSounding.follow(*out.getEvent(k));
    if (sort)
        sortNoteEventsByTime(out, mSortScratch);
}

// ---- device MIDI destination ----

void EngineDeviceMidiNoteDestinationNode::markChannelOf(int index) {
    // One bit per channel: channel 3 sets bit 3, adding 8 to the mask. A source of another type,
    // or one with a channel outside 0 to 15, marks nothing.
    auto* source = dynamic_cast<SelectableNoteSourceNode*>(getSourceAt(size_t(index)));
    if (source != nullptr && source->getMidiChannel() >= 0 && source->getMidiChannel() < 16)
        mChannelChanges |= uint16_t(1u << source->getMidiChannel());
}

void EngineDeviceMidiNoteDestinationNode::onAddSource(int index) {
    markChannelOf(index);
    if (auto* source = dynamic_cast<SelectableNoteSourceNode*>(getSourceAt(size_t(index))))
        source->setRoutedDestination(this);
}

void EngineDeviceMidiNoteDestinationNode::onRemoveSource(int index) {
    NoteDestinationNode::onRemoveSource(index);
    markChannelOf(index);
    auto* source = dynamic_cast<SelectableNoteSourceNode*>(getSourceAt(size_t(index)));
    // Cleared only while it still points here, so a source already routed to another device
    // destination keeps that link.
    if (source != nullptr && source->getRoutedDestination() == this)
        source->setRoutedDestination(nullptr);
}

void EngineDeviceMidiNoteDestinationNode::onSourceChannelChanged(int oldChannel, int newChannel) {
    // A move from channel 2 to 5 sets bits 4 and 32, since one channel loses its source and the
    // other gains one.
    if (oldChannel >= 0 && oldChannel < 16)
        mChannelChanges |= uint16_t(1u << oldChannel);
    if (newChannel >= 0 && newChannel < 16)
        mChannelChanges |= uint16_t(1u << newChannel);
}

engine::EventOutport* EngineDeviceMidiNoteDestinationNode::getEventsForChannel(int channel) const {
    for (size_t i = 0; i < getSourceCount(); ++i) {
        auto const* source = dynamic_cast<SelectableNoteSourceNode const*>(getSourceAt(i));
        if (source != nullptr && source->getMidiChannel() == channel)
            return source->getNoteOutport();
    }
    return nullptr;
}

// ---- direct MIDI destination ----

DirectMidiNoteDestinationNode::DirectMidiNoteDestinationNode(EngineObject const* object,
                                                             base::core::String const& deviceName, int32_t deviceIndex)
    : NoteDestinationNode(object), mPort(MidiPortUse::Direction::Output, deviceName, deviceIndex),
      mConverter(std::make_unique<NoteToMidiHardwareConverter>(deviceIndex)), mReleases(INITIAL_EVENT_ROOM) {
    mPort.open();
}

DirectMidiNoteDestinationNode::~DirectMidiNoteDestinationNode() {
    close();
}

void DirectMidiNoteDestinationNode::close() {
    // Lets the destructor follow an explicit close() without releasing notes or giving back the
    // port again.
    if (!mPort.isOpen())
        return;
    // External gear must not keep notes the port will never end.
    mConverter->releaseAllSounding();
    mPort.close();
}

engine::ProcessableAndProcessFunc DirectMidiNoteDestinationNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &DirectMidiNoteDestinationNode::processf);
}

void DirectMidiNoteDestinationNode::onRemoveSource(int index) {
    // Does not call the base version: this class has its own tracker, which its processf() fills
    // and empties, and the base's merging step is not run for it.
    mTracker.markRemoved(getSourceAt(size_t(index)));
}

// Audio thread.
void DirectMidiNoteDestinationNode::processf(engine::Context const* context) {
    // Returning this early leaves removal marks in place, so they are still there for a later
    // chunk with the port open.
    if (mPort.getIndex() == -1 || !mPort.isOpen())
        return;
    if (mTracker.hasRemoved()) {
        // The notes a removed source left sounding, on the channels they went out on.
        SoundingNotes held;
        mTracker.collectHeld(held);
        SoundingNotes released;
        mTracker.takeRemoved(released);
        mReleases.clear();
        released.appendReleases(mReleases, &held);
        // The tracked notes already carry the channel they were sent on, so no filter may move
        // them: a note sent through filter 4 was stored on channel 4 and its release goes out
        // there.
        mConverter->setChannelFilter(-1);
        mConverter->process(context, &mReleases);
    }
    for (size_t i = 0; i < getSourceCount(); ++i) {
        NoteSourceNode* source = getNoteSourceAt(i);
        NoteEventBuffer const* events = source != nullptr ? noteBufferOf(source->getNoteOutport()) : nullptr;
        if (events == nullptr)
            continue;
        auto const* selectable = dynamic_cast<SelectableNoteSourceNode const*>(source);
        int const filter = selectable != nullptr ? selectable->getMidiChannel() : -1;
        mConverter->setChannelFilter(filter);
        mConverter->process(context, events);
        if (SoundingNotes* notes = mTracker.notesOf(source)) {
            for (unsigned k = 0; k < events->getCount(); ++k) {
                // A copy, so that storing the outgoing channel for the tracker leaves the source's
                // own buffer unchanged for its other readers.
                engine::NoteEvent event = *events->getEvent(k);
                if (filter >= 0)
                    event.channel = filter;
                notes->follow(event);
            }
        }
    }
}

} // namespace mvr::core
