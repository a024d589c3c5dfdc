/*
 * Turns note events into held notes in one of three modes and writes the result to its own event
 * buffer. For each chunk processf clears that buffer, ends latched notes where a condition asks
 * for it and gives each input event to the handler of the mode. The handlers share mLatched, whose
 * first mLatchedCount entries are the channel and key of the sounding notes. Receivers read
 * through a proxy, which leads to the own buffer while the latch is enabled or holds notes, and
 * otherwise straight to the input.
 */
#include "src/main/model-cpp/midi/NoteLatchComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/midi/NoteLatchComponent.h"

#include <cstring>

namespace mvr::core {

NoteLatchComponentNode::NoteLatchComponentNode(NoteLatchComponent const* component)
    : ComponentNode(component), mOwnOutport(NOTE_EVENT_PORT_TYPE, MAX_LATCHED) {
    if (component != nullptr) {
        mEnabled = component->getEnabled();
        mMode = component->getModeOrdinal();
        mVelocityThreshold = component->getVelocityThreshold();
        mIsMono = component->getIsMono();
        // Built in place: the helper's node goes with this one, and the helper then forgets it. The
        // helper's own node creation resolves and checks the record's address.
        if (EngineSharedMemoryHelper* helper = component->getEngineAnalysisHelper()) {
            // The unique_ptr owns the new node until the cast succeeds, so a node of another type
            // is deleted here. Ownership is released before reset takes it, which leaves one
            // owner.
            std::unique_ptr<EngineObjectNode> made(helper->doCreateNode());
            if (auto* node = dynamic_cast<EngineSharedMemoryHelperNode*>(made.get())) {
                made.release();
                mAnalysisNode.reset(node);
                EngineObject::assignNodeCreatedInPlace(helper, mAnalysisNode.get());
                mAnalysisNode->setParentProcessable(this);
            }
        }
    }
    updateProxyOutport();
}

NoteLatchComponentNode::~NoteLatchComponentNode() = default;

void NoteLatchComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == RELEASE_NOTES) {
        // Only noted here: processf clears the buffer at its start, so it must write the note-offs
        // itself.
        mReleaseRequested = true;
        return;
    }
    if (arguments == nullptr || arguments->getCount() < 1) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    switch (message) {
    case SET_ENABLED:
        mEnabled = arguments->getBool(0);
        // Enabling switches the proxy at once. Disabling with notes still latched leaves it on the
        // own buffer until processf has ended them.
        updateProxyOutport();
        break;
    case SET_MODE:
        mMode = arguments->getInt(0);
        break;
    case SET_IS_MONO:
        mIsMono = arguments->getBool(0);
        break;
    case SET_VELOCITY_THRESHOLD:
        mVelocityThreshold = arguments->getInt(0);
        break;
    default:
        ComponentNode::onMessage(message, arguments);
        break;
    }
}

engine::Outport* NoteLatchComponentNode::getOutport(unsigned int port) {
    return port == 0 ? &mOutputProxy : nullptr;
}

void NoteLatchComponentNode::connectInport(unsigned int port, engine::Outport const* outport) {
    if (port != 0)
        return;
    mInputOutport = static_cast<engine::EventOutport const*>(outport);
    // Room for a chunk's worst case, so that the audio thread does not grow the buffer: a note-off for
    // every latched note at the start, then for each input event its own and one note-off (a note
    // latched again is ended first).
    NoteEventBuffer const* in = noteBufferOf(mInputOutport);
    noteBufferOf(&mOwnOutport)->reserve(2u * (in != nullptr ? in->getCapacity() : 0u) + MAX_LATCHED);
    updateProxyOutport();
}

engine::ProcessableAndProcessFunc NoteLatchComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteLatchComponentNode::processf);
}

engine::EventOutport const* NoteLatchComponentNode::computeProxyOutportTarget() const {
    // Latched notes keep the own buffer connected after disabling; otherwise their note-offs would
    // not reach the receiver.
    if (mEnabled || mLatchedCount > 0)
        return &mOwnOutport;
    // Without an input, the outport carries nothing rather than leading nowhere.
    return mInputOutport != nullptr ? mInputOutport : engine::EventOutport::getDummyOutport();
}

void NoteLatchComponentNode::updateProxyOutport() {
    mProxyTarget = computeProxyOutportTarget();
    mOutputProxy.setTarget(mProxyTarget);
}

int NoteLatchComponentNode::find(uint8_t channel, uint8_t key) const {
    for (unsigned int i = 0; i < mLatchedCount; ++i) {
        if (mLatched[i].channel == channel && mLatched[i].key == key)
            return int(i);
    }
    return -1;
}

void NoteLatchComponentNode::writeNoteOff(engine::time_fx1616 time, Entry entry) {
    engine::NoteEvent off;
    off.time = time;
    off.type = engine::NoteEvent::NOTE_OFF;
    off.channel = entry.channel;
    off.key = entry.key;
    noteBufferOf(&mOwnOutport)->addEvent(off);
}

void NoteLatchComponentNode::releaseNote(engine::NoteEvent const& event) {
    int const index = find(uint8_t(event.channel), uint8_t(event.key));
    if (index < 0)
        return;
    // Copied first, because the last entry then fills the gap: releasing A from A, B, C leaves C,
    // B. The order of the list carries no meaning.
    Entry const entry = mLatched[size_t(index)];
    mLatched[size_t(index)] = mLatched[mLatchedCount - 1u];
    --mLatchedCount;
    writeNoteOff(event.time, entry);
}

void NoteLatchComponentNode::releaseNotes(engine::time_fx1616 time) {
    for (unsigned int i = 0; i < mLatchedCount; ++i)
        writeNoteOff(time, mLatched[i]);
    mLatchedCount = 0;
    // With no notes left, the next note-on starts a new chord.
    mChordOpen = false;
    mReleaseRequested = false;
}

void NoteLatchComponentNode::latchNote(engine::NoteEvent const& event) {
    // A note latched again is ended first, so that it sounds anew.
    if (mIsMono)
        releaseNotes(event.time);
    else
        releaseNote(event);
    // A note beyond the limit is dropped entirely. Passed on without an entry, it would have
    // nothing to end it later.
    if (mLatchedCount >= MAX_LATCHED)
        return;
    uint8_t const channel = uint8_t(event.channel), key = uint8_t(event.key);
    if (find(channel, key) < 0)
        mLatched[mLatchedCount++] = Entry{channel, key};
    noteBufferOf(&mOwnOutport)->addEvent(event);
}

// A chord stays open while its first key, the root, is down. Key 60 on opens it and 64 joins; 60
// off closes it, but both sound on. Then 67 on ends 60 and 64 at its own time and becomes the new
// root. In mono mode each note-on starts afresh.
void NoteLatchComponentNode::processChord(engine::NoteEvent const& event) {
    if (event.type == engine::NoteEvent::NOTE_ON) {
        if (mIsMono || !mChordOpen) {
            releaseNotes(event.time);
            mChordOpen = true;
            mChordRootKey = uint8_t(event.key);
            mChordRootChannel = uint8_t(event.channel);
        }
        latchNote(event);
        return;
    }
    // Note-offs are not passed on; only the root's has an effect, and only on whether later notes
    // join.
    if (!mIsMono && uint8_t(event.key) == mChordRootKey && uint8_t(event.channel) == mChordRootChannel)
        mChordOpen = false;
}

void NoteLatchComponentNode::processToggle(engine::NoteEvent const& event) {
    if (event.type != engine::NoteEvent::NOTE_ON)
        return;
    // The second note-on of a key ends its note and is not passed on itself. Note-offs are
    // ignored, so the key may be let go in between.
    if (find(uint8_t(event.channel), uint8_t(event.key)) >= 0)
        releaseNote(event);
    else
        latchNote(event);
}

void NoteLatchComponentNode::processVelocity(engine::NoteEvent const& event) {
    if (event.type != engine::NoteEvent::NOTE_ON)
        return;
    // With a threshold of 64, a value of 0.5 gives 63.5 and ends the key's latched note, if there
    // is one; 0.51 gives 64.77 and latches. An equal value latches too.
    if (127.0 * double(event.transition.value) >= double(mVelocityThreshold))
        latchNote(event);
    else
        releaseNote(event);
}

void NoteLatchComponentNode::processEvent(engine::NoteEvent const& event) {
    // Other kinds of note events pass unchanged in every mode.
    if (event.type != engine::NoteEvent::NOTE_ON && event.type != engine::NoteEvent::NOTE_OFF) {
        noteBufferOf(&mOwnOutport)->addEvent(event);
        return;
    }
    switch (mMode) {
    case TOGGLE:
        processToggle(event);
        break;
    case VELOCITY:
        processVelocity(event);
        break;
    // A mode number without its own case also acts as chord.
    default:
        processChord(event);
        break;
    }
}

void NoteLatchComponentNode::updateShm() {
    if (mAnalysisNode == nullptr)
        return;
    if (void* record = mAnalysisNode->getAddress(sizeof(int32_t))) {
        // Widened to the record's four bytes; memcpy makes no demand on the address's alignment.
        int32_t const count = mLatchedCount;
        std::memcpy(record, &count, sizeof count);
    }
}

void NoteLatchComponentNode::processf(engine::Context const* context) {
    NoteEventBuffer& out = *noteBufferOf(&mOwnOutport);
    out.clear();
    // Taken before any release, so the record is written when the chunk's net count differs. One
    // note ended and one latched leave it as it is.
    uint8_t const before = mLatchedCount;
    NoteEventBuffer const* in = noteBufferOf(mInputOutport);
    unsigned int const count = in != nullptr ? in->getCount() : 0;
    if (mEnabled) {
        bool const playing = context != nullptr && context->isPlaying();
        // Three causes end all notes: mono was switched on with several latched, playback stopped
        // since the last enabled chunk, or a release was requested. Only the change to stopped
        // counts, so notes can be latched while stopped. Time 0 puts the note-offs ahead of this
        // chunk's events.
        if ((mIsMono && mLatchedCount > 1) || (mWasPlaying && !playing) || mReleaseRequested)
            releaseNotes(0);
        for (unsigned int i = 0; i < count; ++i)
            processEvent(*in->getEvent(i));
        if (mLatchedCount != before)
            updateShm();
        mWasPlaying = playing;
    } else if (mLatchedCount == 0) {
        // Nothing is left to end, so the receivers can read the input directly.
        updateProxyOutport();
    } else {
        // The note-offs and this chunk's notes still leave through the latch; the outport follows the
        // input from the next chunk.
        releaseNotes(0);
        for (unsigned int i = 0; i < count; ++i)
            out.addEvent(*in->getEvent(i));
        updateShm();
    }
}

} // namespace mvr::core
