/*
 * Fills the note outports that a track reads its live notes from, one chunk at a time, and feeds
 * the result to an LED node. The keyboard and script sources drain a queue in processf, the omni
 * source merges buffers handed to it, and the direct MIDI source only holds a port. Script input
 * runs through a chain of outports, from converter to latch to arpeggiator, wired once in init and
 * processed in that same order. The arpeggiator keeps its held notes and a beat-time grid from
 * chunk to chunk, and moves the target of a proxy outport when it is switched on or off, so that
 * readers stay connected.
 */
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TypedDelay.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"
#include "src/main/model-cpp/analysis/NoteLedAtomNode.h"
#include "src/main/model-cpp/midi/NoteLatchComponentNode.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

// ---- shared ----

LiveNoteSourceNode::LiveNoteSourceNode(EngineObject const* object)
    : NoteSourceNode(object), mOutport(NOTE_EVENT_PORT_TYPE, OUTPORT_ROOM) {}

LiveNoteSourceNode::~LiveNoteSourceNode() = default;

void LiveNoteSourceNode::init() {
    // The port must be set first: connectNoteLed connects the LED to whatever getNoteOutport()
    // returns at that moment.
    setNotePortToUse(&mOutport);
    connectNoteLed();
}

engine::Outport* LiveNoteSourceNode::getOutport(unsigned int) {
    return getNoteOutport();
}

void LiveNoteSourceNode::buildNoteLedNode(EngineObject* led) {
    bool owned = false;
    EngineObjectNode* node = buildPartNode(led, owned);
    // The node and its ownership flag travel together, since the holder needs the flag to know
    // whether the node is its own to delete.
    mNoteLed.reset(node, owned);
}

// Subclasses with a longer chain call this after choosing their final outport; without an LED it
// does nothing.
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

// Only appends to the outport, so it relies on afterProcess having emptied it after the previous
// chunk.
void ComputerKeyboardSourceNode::processf(engine::Context const* context) {
    LiveNoteQueues::NoteRing& ring = LiveNoteQueues::get().getComputerKeyboard();
    engine::NoteEvent event;
    // The cap ends the loop even if events keep arriving while it drains. It is tested before pop,
    // so that no event is taken from the ring and then dropped.
    for (size_t taken = 0; taken < LiveNoteQueues::ROOM && ring.pop(event); ++taken)
        events().addEvent(event);
    processNoteLed(context);
}

// Runs once the chunk's readers are done; without the clear the next chunk would put out the same
// events again.
void ComputerKeyboardSourceNode::afterProcess() {
    events().clear();
}

// ---- on-screen keyboard ----

engine::ProcessableAndProcessFunc OnscreenKeyboardSourceNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &OnscreenKeyboardSourceNode::processf);
}

// The queued events go to the tracker rather than straight to the outport: beforeProcess opens the
// chunk, the calls in between report the events, and afterProcess is given the outport again
// before the LED reads it.
void OnscreenKeyboardSourceNode::processf(engine::Context const* context) {
    LiveNoteQueues::NoteRing& ring = LiveNoteQueues::get().getOnscreenKeyboard();
    // Empties the outport and sets the 20 ms default ramp.
    mTracker.beforeProcess(events(), context);
    engine::NoteEvent event;
    for (int taken = 0; taken < EVENTS_PER_CHUNK && ring.pop(event); ++taken) {
        switch (event.type) {
        case engine::NoteEvent::NOTE_ON:
            mTracker.startNote(event.time, 0, event.key, event.transition.value);
            // Remembers the latest note-on, so that parameter events queued right behind it can be
            // recognised as belonging to its start.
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
            // True for a parameter with the same time and key as the latest note-on: after a
            // note-on for key 60 at time 512, a pressure for key 60 at 512 is immediate, one at
            // 768 is not. The flag keeps the initial zeros from matching before any note has
            // started.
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
    // Reserved up front, so that sorting a usual chunk needs no allocation on the audio thread.
    mSortScratch.reserve(SORT_ROOM);
}

void OmniNoteSourceNode::processInports(engine::Context const*, engine::EventOutport const* const* buffers,
                                        size_t count) {
    NoteEventBuffer& out = events();
    out.clear();
    if (count > MAX_BUFFERS)
        count = MAX_BUFFERS;
    // A single buffer keeps the order it came in, so the sort is skipped.
    if (count == 1) {
        appendNoteEvents(out, buffers[0]);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        appendNoteEvents(out, buffers[i]);
    // The buffers were appended one after the other, so times may step back at each seam until
    // this sort.
    sortNoteEventsByTime(out, mSortScratch);
}

void OmniNoteSourceNode::afterProcess(engine::Context const* context) {
    processNoteLed(context);
}

// ---- arpeggiator ----

namespace {

// Octaves beyond this would overflow the step arithmetic (twice the virtual notes of 32 held notes);
// the top octave folds every such key anyway.
constexpr int32_t MAX_OCTAVES = INT32_MAX / (4 * int32_t(NoteSourceArpeggiatorNode::MAX_HELD)) - 1;
// The longest step: far beyond any musical rate, and with room for the grid arithmetic.
constexpr double MAX_RATE_BEAT_TIME = 4611686018427387904.0; // 2^62

} // namespace

// The gate length is set before setRate runs, because setRate derives the note length from it. An
// unknown mode leaves the default "up" in force. No input is connected yet, so a disabled node
// starts out on the dummy outport.
NoteSourceArpeggiatorNode::NoteSourceArpeggiatorNode(EngineObject const* object, Settings const& settings)
    : ComponentNode(object), mSettings(settings), mEnabled(settings.enabled), mShuffle(settings.shuffle),
      mUsePressureToVelocity(settings.usePressureToVelocity), mGateLength(settings.gateLength),
      mOwnOutport(NOTE_EVENT_PORT_TYPE, LiveNoteSourceNode::OUTPORT_ROOM) {
    if (settings.mode >= 0 && settings.mode < MODE_COUNT)
        mMode = mPendingMode = settings.mode;
    setRate(settings.rate);
    setOctaves(settings.octaves);
    updateProxyOutport();
}

void NoteSourceArpeggiatorNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Handled before the argument check because it carries no arguments. It only sets a flag:
    // note-offs written here would be wiped by the clear at the start of processf.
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
        mSettings.enabled = mEnabled = arguments->getBool(0);
        // Notes may still be sounding, so the node's own outport stays the target until
        // processDisabled has sent their note-offs.
        if (!mEnabled && mHeld > 0)
            mDraining = true;
        updateProxyOutport();
        break;
    case SET_RATE:
        mSettings.rate = arguments->getDouble(0);
        setRate(mSettings.rate);
        break;
    case SET_SHUFFLE:
        mSettings.shuffle = mShuffle = arguments->getBool(0);
        break;
    case SET_GATE_LENGTH:
        mSettings.gateLength = mGateLength = arguments->getDouble(0);
        updateNoteLength();
        break;
    case SET_MODE:
        mSettings.mode = arguments->getInt(0);
        // A mode the node does not know keeps the one in force.
        if (mSettings.mode >= 0 && mSettings.mode < MODE_COUNT) {
            // Only noted here and applied in processf, where the sounding notes can be ended
            // before the held notes are reordered.
            mPendingMode = mSettings.mode;
            mModeChangePending = true;
        }
        break;
    case SET_USE_PRESSURE_TO_VELOCITY:
        mSettings.usePressureToVelocity = mUsePressureToVelocity = arguments->getBool(0);
        break;
    case SET_OCTAVES:
        mSettings.octaves = arguments->getInt(0);
        setOctaves(mSettings.octaves);
        break;
    default:
        ComponentNode::onMessage(message, arguments);
        break;
    }
}

engine::Outport* NoteSourceArpeggiatorNode::getOutport(unsigned int index) {
    return index == 0 ? &mOutputProxy : nullptr;
}

void NoteSourceArpeggiatorNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    // The cast is unchecked, so the caller must connect an event outport. A null pointer is
    // accepted and disconnects the input.
    mInputOutport = static_cast<engine::EventOutport const*>(outport);
    // Room for a chunk's worst case, so that the audio thread does not grow the buffer: the input's
    // events, every held note ended and as many started.
    NoteEventBuffer const* in = noteBufferOf(mInputOutport);
    noteBufferOf(&mOwnOutport)->reserve((in != nullptr ? in->getCapacity() : 0u) + 2u * MAX_HELD);
    updateProxyOutport();
}

engine::ProcessableAndProcessFunc NoteSourceArpeggiatorNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteSourceArpeggiatorNode::processf);
}

// Draining counts like enabled here, because the last note-offs are in the node's own outport and
// would not be heard through the input's.
engine::EventOutport const* NoteSourceArpeggiatorNode::computeProxyOutport() const {
    if (mEnabled || mDraining)
        return &mOwnOutport;
    return mInputOutport != nullptr ? mInputOutport : engine::EventOutport::getDummyOutport();
}

// Must follow each change to the enabled flag, the draining flag or the input, as the target
// depends on all three.
void NoteSourceArpeggiatorNode::updateProxyOutport() {
    mProxyTarget = computeProxyOutport();
    mOutputProxy.setTarget(mProxyTarget);
}

// Converts quarter notes to beat-time units, 2^32 to the quarter: a rate of 0.25 gives 1073741824.
// Zero, negative and NaN rates fail the comparison and become 1, which keeps the modulo in
// takeInputEvent from dividing by zero.
void NoteSourceArpeggiatorNode::setRate(double quarterNotes) {
    // The step length divides the grid: at least one beat-time unit.
    double const beatTime = std::trunc(4294967296.0 * quarterNotes);
    mRate = beatTime >= 1.0 ? engine::BeatTime(std::min(beatTime, MAX_RATE_BEAT_TIME)) : 1;
    updateNoteLength();
}

void NoteSourceArpeggiatorNode::setOctaves(int32_t octaves) {
    mOctaves = std::clamp(octaves, 0, MAX_OCTAVES);
}

// Depends on both rate and gate length, so a change to either calls it. A rate of 0.25 with a gate
// of 0.5 gives 536870912 units. A gate of 1 or more puts the note-off at or after the next step,
// which then ends the notes itself.
void NoteSourceArpeggiatorNode::updateNoteLength() {
    double const length = std::trunc(double(mRate) * mGateLength);
    mNoteLength = std::isfinite(length) ? engine::BeatTime(std::clamp(length, 0.0, MAX_RATE_BEAT_TIME)) : 0;
}

// For four virtual notes "up_down" has period 6, as the turning notes sound once (0 1 2 3 2 1),
// while "up_then_down" has period 8 and repeats them (0 1 2 3 3 2 1 0). With one note 2 * n - 2
// would be 0, hence the cases for n below 2.
int32_t NoteSourceArpeggiatorNode::stepPeriod(int32_t mode, int32_t n) {
    switch (mode) {
    case ALL:
    case RANDOM:
        return 0;
    case UP_DOWN:
    case DOWN_UP:
        return n < 2 ? 0 : 2 * n - 2;
    case UP_THEN_DOWN:
    case DOWN_THEN_UP:
        return 2 * n;
    case THUMB_UP:
    case THUMB_DOWN:
    case PINKY_UP:
    case PINKY_DOWN:
        return n < 2 ? n : 2 * n - 2;
    default:
        return n;
    }
}

namespace {

// Past the top the index runs back without repeating it: with n = 4, i = 4 gives 2 and i = 5 gives
// 1.
int32_t upDownNoteIndex(int32_t i, int32_t n) {
    return i < n ? i : 2 * n - i - 2;
}
// Repeats the top note on the way back: with n = 4, i = 3 and i = 4 both give 3, and i = 7 gives
// 0.
int32_t upThenDownNoteIndex(int32_t i, int32_t n) {
    return i < n ? i : 2 * n - i - 1;
}
int32_t downNoteIndex(int32_t i, int32_t n) {
    return n - i - 1;
}
int32_t convergeUpNoteIndex(int32_t i, int32_t n) {
    return i % 2 != 0 ? n - i - 1 : i;
}
// Starts at the lower middle and alternates above and below it in growing distance: n = 5 gives 2
// 3 1 4 0, n = 4 gives 1 2 0 3.
int32_t divergeUpNoteIndex(int32_t i, int32_t n) {
    int32_t const half = (i + 1) / 2;
    return (n - 1) / 2 + (i % 2 != 0 ? half : -half);
}
// The lowest note alternates with the others in rising order: with n = 4 and period 6 the steps
// are 0 1 0 2 0 3.
int32_t thumbUpNoteIndex(int32_t i) {
    return i % 2 != 0 ? i / 2 + 1 : 0;
}
// The highest note alternates with the others in rising order: with n = 4 the steps are 0 3 1 3 2
// 3.
int32_t pinkyUpNoteIndex(int32_t i, int32_t n) {
    return i % 2 != 0 ? n - 1 : i / 2;
}

} // namespace

// Expects i within the period that stepPeriod gives for the same mode and n. Several downward
// modes mirror their upward partner with n - 1 - index: for n = 4, "up_down" 0 1 2 3 2 1 becomes
// "down_up" 3 2 1 0 1 2.
int32_t NoteSourceArpeggiatorNode::virtualNoteIndex(int32_t mode, int32_t i, int32_t n) {
    switch (mode) {
    case UP:
    case FLOW:
        return i;
    case UP_DOWN:
        return upDownNoteIndex(i, n);
    case UP_THEN_DOWN:
        return upThenDownNoteIndex(i, n);
    case DOWN:
        return downNoteIndex(i, n);
    case DOWN_UP:
        return n - 1 - upDownNoteIndex(i, n);
    case DOWN_THEN_UP:
        return n - 1 - upThenDownNoteIndex(i, n);
    case CONVERGE_UP:
        return convergeUpNoteIndex(i, n);
    case CONVERGE_DOWN:
        return i % 2 != 0 ? i : n - i - 1;
    case DIVERGE_UP:
        return divergeUpNoteIndex(i, n);
    case DIVERGE_DOWN:
        return n - 1 - divergeUpNoteIndex(i, n);
    case THUMB_UP:
        return thumbUpNoteIndex(i);
    case THUMB_DOWN:
        return n - 1 - thumbUpNoteIndex(i);
    case PINKY_UP:
        return pinkyUpNoteIndex(i, n);
    case PINKY_DOWN:
        return i % 2 != 0 ? 0 : n - 1 - i / 2;
    default:
        return 0;
    }
}

// Folding keeps the pitch class and lands in 116 to 127. Key 60 raised six octaves is 132,
// remainder 0, so 120; a raised key of 128 has remainder 8 and gives 116. The sum is 64-bit so
// that a huge octave count cannot overflow it.
int32_t NoteSourceArpeggiatorNode::computeKeyWithOctave(int32_t key, int32_t octaves) {
    int64_t const raised = int64_t(key) + 12 * int64_t(octaves);
    if (raised <= 127)
        return int32_t(raised);
    int32_t const p = int32_t(raised % 12);
    return p < 8 ? 120 + p : 108 + p;
}

// Each held note counts once per octave, the original included: 3 held notes with 1 extra octave
// make 6. At the octave limit with 32 held notes the count is 536870880, which stepPeriod can
// still double within 32 bits.
int32_t NoteSourceArpeggiatorNode::virtualNoteCount() const {
    return (mOctaves + 1) * int32_t(mHeld);
}

// All output goes through here, so that the order flag is reliable and processf sorts only when a
// time stepped back. This happens because input events keep their fraction of a frame: one at 1380
// may be followed by a step of frame 5, stamped 1280.
void NoteSourceArpeggiatorNode::write(engine::NoteEvent const& event) {
    NoteEventBuffer& out = *noteBufferOf(&mOwnOutport);
    if (out.getCount() > 0 && out.getEvent(out.getCount() - 1)->time > event.time)
        mOutOfOrder = true;
    out.addEvent(event);
}

// Orders by key, then by channel for equal keys. Whole entries move, so velocity and playing state
// stay with their note.
void NoteSourceArpeggiatorNode::sortNotes() {
    std::sort(mHeldNotes.begin(), mHeldNotes.begin() + mHeld,
              [](HeldNote const& a, HeldNote const& b) { return a.key * 128 + a.channel < b.key * 128 + b.channel; });
}

// A repeated note-on for a held key only refreshes its velocity, so channel and key stay unique in
// the list. With 32 notes held a further one is ignored. "All" and "flow" keep the order of
// arrival, the other modes are sorted at once.
void NoteSourceArpeggiatorNode::addNote(engine::NoteEvent const& event) {
    uint8_t const channel = uint8_t(event.channel), key = uint8_t(event.key);
    for (unsigned int i = 0; i < mHeld; ++i) {
        if (mHeldNotes[i].channel == channel && mHeldNotes[i].key == key) {
            mHeldNotes[i].velocity = event.transition.value;
            return;
        }
    }
    if (mHeld >= MAX_HELD)
        return;
    mHeldNotes[mHeld++] = HeldNote{channel, key, false, SILENT, event.transition.value};
    if (isSorted(mMode))
        sortNotes();
}

void NoteSourceArpeggiatorNode::removeNote(engine::NoteEvent const& event) {
    uint8_t const channel = uint8_t(event.channel), key = uint8_t(event.key);
    for (unsigned int i = 0; i < mHeld; ++i) {
        if (mHeldNotes[i].channel != channel || mHeldNotes[i].key != key)
            continue;
        endNote(mHeldNotes[i], event.time);
        // Closing the gap by shifting keeps the remaining order, which "flow" plays from and the
        // sorted modes rely on.
        std::copy(mHeldNotes.begin() + i + 1, mHeldNotes.begin() + mHeld, mHeldNotes.begin() + i);
        --mHeld;
        // Fewer notes mean a shorter period, so the index is wrapped into it again.
        setNoteIndex(mStepIndex);
        return;
    }
    // A note-off for a key that is not held passes through unchanged.
    write(event);
}

// Zeroing the free clock is part of how processf detects transport changes: zero stands for "not
// running free".
void NoteSourceArpeggiatorNode::removeAllNotes(engine::time_fx1616 time) {
    endAllNotes(time);
    mHeld = 0;
    mFreePosition = 0;
    mStepIndex = 0;
    mReleaseRequested = false;
}

// Wraps the index into the current period, so in "up" with 3 virtual notes index 3 becomes 0. A
// period of 0, also used when nothing is held, gives index 0 and avoids a modulo by zero.
void NoteSourceArpeggiatorNode::setNoteIndex(int32_t index) {
    int32_t const period = mHeld == 0 ? 0 : stepPeriod(mMode, virtualNoteCount());
    mStepIndex = period > 0 ? index % period : 0;
    if (mStepIndex < 0)
        mStepIndex += period;
}

// Needs at least one held note, as the random branch divides by the count; playNextStep returns
// early when there is none.
int32_t NoteSourceArpeggiatorNode::calculateVirtualNoteIndex() {
    int32_t const n = virtualNoteCount();
    if (mMode == RANDOM)
        return int32_t(mRandom() % uint32_t(n));
    return virtualNoteIndex(mMode, mStepIndex, n);
}

// The remainder picks the held note and the quotient its octave: with 3 held notes, virtual note 7
// is entry 1 raised by two octaves.
void NoteSourceArpeggiatorNode::startNote(int32_t virtualNote, engine::time_fx1616 time) {
    int32_t const n = virtualNoteCount();
    virtualNote = std::clamp(virtualNote, 0, n - 1);
    HeldNote& note = mHeldNotes[size_t(virtualNote % int32_t(mHeld))];
    // An entry remembers one sounding key only; starting it again would lose the key its note-off
    // needs.
    if (note.playing)
        return;
    playNote(note, computeKeyWithOctave(note.key, virtualNote / int32_t(mHeld)), time);
}

void NoteSourceArpeggiatorNode::playNote(HeldNote& note, int32_t key, engine::time_fx1616 time) {
    engine::NoteEvent on;
    on.time = time;
    on.type = engine::NoteEvent::NOTE_ON;
    on.channel = note.channel;
    on.key = key;
    on.transition.value = note.velocity;
    write(on);
    note.playing = true;
    note.playingKey = uint8_t(key);
}

// Uses the key that was actually sent, which may be octaves above the held one and must match for
// the note-off to work. A silent entry writes nothing, so repeated calls are harmless.
void NoteSourceArpeggiatorNode::endNote(HeldNote& note, engine::time_fx1616 time) {
    if (!note.playing)
        return;
    engine::NoteEvent off;
    off.time = time;
    off.type = engine::NoteEvent::NOTE_OFF;
    off.channel = note.channel;
    off.key = note.playingKey;
    off.transition.value = 0;
    write(off);
    note.playing = false;
    note.playingKey = SILENT;
}

// Plays the held keys as they are; the extra octaves have no effect in "all".
void NoteSourceArpeggiatorNode::startAllNotes(engine::time_fx1616 time) {
    for (unsigned int i = 0; i < mHeld; ++i) {
        HeldNote& note = mHeldNotes[i];
        if (!note.playing)
            playNote(note, note.key, time);
    }
}

void NoteSourceArpeggiatorNode::endAllNotes(engine::time_fx1616 time) {
    for (unsigned int i = 0; i < mHeld; ++i)
        endNote(mHeldNotes[i], time);
}

void NoteSourceArpeggiatorNode::playNextStep(engine::time_fx1616 time) {
    if (mHeld == 0)
        return;
    // The old notes end first, because startNote and startAllNotes skip entries that are still
    // playing.
    endAllNotes(time);
    setNextNoteIndex();
    if (mMode == ALL)
        startAllNotes(time);
    else
        startNote(calculateVirtualNoteIndex(), time);
    // Both times build on the step's grid time, not on the frame that reached it, so rounding to
    // frames does not add up. A step due at 1000 with rate 400 and note length 200 ends at 1200
    // and is followed at 1400, even if it was played at 1003.
    mNoteOffTime = mNextStepTime + mNoteLength;
    mNextStepTime += mRate;
}

engine::BeatTime NoteSourceArpeggiatorNode::shuffle(engine::Context const* context, engine::BeatTime beat) const {
    return mShuffle ? context->applyShuffleToBeatTime(beat) : beat;
}

// Stores the pressure as the held note's velocity, which the next step that plays it will use.
// Only the first matching entry is needed, as held notes are unique; other event types and keys
// leave the event untouched.
void NoteSourceArpeggiatorNode::updateNoteFromPressure(engine::NoteEvent& event) {
    float velocity = 0;
    if (event.type == engine::NoteEvent::PRESSURE) {
        velocity = event.transition.value;
    } else if (event.type == engine::NoteEvent::WRAPPED_MIDI && (event.midi & 0xF0) == 0xA0) {
        // Polyphonic aftertouch has status 0xA0 in the low byte and its value in bits 16 to 22.
        // The factor is 1/127, so 64 becomes about 0.504.
        velocity = float(((event.midi >> 16) & 0x7F) * 0.007874015748031496);
    } else {
        return;
    }
    uint8_t const channel = uint8_t(event.channel & 15);
    for (unsigned int i = 0; i < mHeld; ++i) {
        HeldNote& note = mHeldNotes[i];
        if (note.channel != channel || int32_t(note.key) != event.key)
            continue;
        note.velocity = velocity;
        // The pressure is redirected to the key that is sounding, which may be an octave copy of
        // the held one.
        if (note.playing)
            event.key = note.playingKey & 0x7F;
        return;
    }
}

// Here f is the position that steps are compared with and g the one that is aligned to the grid;
// processf supplies both for the event's frame.
void NoteSourceArpeggiatorNode::takeInputEvent(engine::NoteEvent const& event, engine::BeatTime f, engine::BeatTime g) {
    switch (event.type) {
    case engine::NoteEvent::NOTE_ON:
        if (mHeld == 0) {
            // The first held note anchors the grid at the next multiple of the rate. With rate
            // 100, g = 230 and f = 250 the remainder is 30, so the step falls at f = 320, when g
            // reaches 300. A negative g leaves a negative remainder, which is lifted into range
            // first.
            engine::BeatTime r = g % mRate;
            if (r < 0)
                r += mRate;
            mNextStepTime = f + mRate - r;
            // Placed after the first step, so that an old note-off time cannot fire before it.
            mNoteOffTime = mNextStepTime + mNoteLength;
        }
        addNote(event);
        break;
    case engine::NoteEvent::NOTE_OFF:
        removeNote(event);
        break;
    default: {
        // The input's event is const and belongs to its buffer, so any change of key is made on a
        // copy.
        engine::NoteEvent copy = event;
        if (mUsePressureToVelocity)
            updateNoteFromPressure(copy);
        write(copy);
        break;
    }
    }
}

// Draining spans two calls. The first finds notes held, ends them and empties the list; the next
// finds none and hands the proxy back to the input.
void NoteSourceArpeggiatorNode::processDisabled() {
    if (!mDraining)
        return;
    if (mHeld == 0) {
        mDraining = false;
        updateProxyOutport();
        return;
    }
    endAllNotes(0);
    mHeld = 0;
    mFreePosition = 0;
    mStepIndex = 0;
    // This chunk's input leaves after the note-offs, through the arpeggiator's outport; the next chunk
    // reads the input itself.
    NoteEventBuffer const* in = noteBufferOf(mInputOutport);
    for (unsigned int i = 0; in != nullptr && i < in->getCount(); ++i)
        write(*in->getEvent(i));
}

// Order matters here: the outport is emptied before anything can write to it, releases and mode
// changes are settled at time 0, and only then do the frames run, each taking its input before its
// step is checked.
void NoteSourceArpeggiatorNode::processf(engine::Context const* context) {
    NoteEventBuffer& out = *noteBufferOf(&mOwnOutport);
    out.clear();
    mOutOfOrder = false;
    if (!mEnabled) {
        processDisabled();
        if (mOutOfOrder)
            sortNoteEventsByTime(out);
        return;
    }
    bool const playing = context->isPlaying();
    // A free position while playing, or none while stopped, marks a start or stop of the transport.
    if ((playing && mFreePosition > 0) || (!playing && mFreePosition == 0) || mReleaseRequested)
        removeAllNotes(0);
    if (mModeChangePending) {
        // Ends what the old mode started before the entries are reordered. The step index may
        // exceed the new period for now; playNextStep wraps it before use.
        endAllNotes(0);
        mMode = mPendingMode;
        if (isSorted(mMode))
            sortNotes();
        mModeChangePending = false;
    }
    // The free clock must move while stopped, or every chunk would look like a stop again.
    engine::BeatTime const e = std::max<engine::BeatTime>(1, context->getBeatTimePerSample());
    engine::TypedDelay<engine::BeatTime> const* beats = context->getDelayedBeatTimesA();
    engine::TypedDelay<engine::BeatTime> const* steadyBeats = context->getDelayedBeatTimesB();
    NoteEventBuffer const* in = noteBufferOf(mInputOutport);
    unsigned int const count = in != nullptr ? in->getCount() : 0;
    unsigned int next = 0;
    int const len = int(context->getLen());
    for (int j = 0; j < len; ++j) {
        engine::BeatTime f = 0, g = 0;
        if (playing) {
            // Delays count back from the chunk's last frame: in a chunk of 64, frame 0 asks for
            // delay 63 and frame 63 for delay 0.
            int const k = len - 1 - j;
            engine::BeatTime const b = beats != nullptr ? beats->getDelayed(k) : context->getBeatTimeAt(j);
            engine::BeatTime const t = steadyBeats != nullptr ? steadyBeats->getDelayed(k) : b;
            g = shuffle(context, b);
            // Applies the shift that shuffle gave b to the steady position. Without the steady
            // delay line t equals b, and f equals g.
            f = t + g - b;
        } else {
            f = g = shuffle(context, mFreePosition);
            mFreePosition += e;
        }
        // Event times carry the frame above 8 fractional bits, so frame 5 is 1280; shifting right
        // by 8 recovers the frame.
        engine::time_fx1616 const frameTime = engine::time_fx1616(j) << 8;
        // Every event whose time falls in this frame; the last frame also takes any later ones.
        while (next < count) {
            engine::NoteEvent const& event = *in->getEvent(next);
            if (j + 1 < len && (event.time >> 8) > j)
                break;
            takeInputEvent(event, f, g);
            ++next;
        }
        // The step is checked before the note-off, since playNextStep already ends the old notes
        // when both are due.
        if (f >= mNextStepTime)
            playNextStep(frameTime);
        else if (f >= mNoteOffTime)
            endAllNotes(frameTime);
    }
    // A chunk without frames still takes its events.
    for (; next < count; ++next)
        takeInputEvent(*in->getEvent(next), 0, 0);
    if (mOutOfOrder)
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

// Each stage that exists reads the previous stage's outport and then offers its own. With neither
// latch nor arpeggiator the input itself becomes the note outport. The arpeggiator offers its
// proxy, so switching it later needs no new connection.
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

// The id is checked against the valid range before the queues are asked about it.
bool ControlScriptNoteSourceNode::shouldBePartOfOMNI() const {
    return mIncludeInAllInputs && mNoteInputId >= 0 && mNoteInputId < LiveNoteQueues::NOTE_INPUT_IDS &&
           LiveNoteQueues::get().shouldNoteSourceBePartOfOmni(mNoteInputId);
}

void ControlScriptNoteSourceNode::setTotalProcessingDelay(int delay) {
    if (mArpeggiator)
        mArpeggiator->setTotalProcessingDelay(delay);
}

void ControlScriptNoteSourceNode::processf(engine::Context const* context) {
    // Cleared even without a valid id, so that the latch and arpeggiator, which run in any case,
    // do not read the previous chunk's events.
    noteBufferOf(&mInput)->clear();
    if (mNoteInputId >= 0) {
        // The converter's beforeProcess and afterProcess frame the chunk even when the id has no
        // ring.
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
    // Opened already at construction; later calls of open() and close() act on this same port
    // object.
    mPort.open();
}

engine::Outport* DirectMidiNoteSourceNode::getOutport(unsigned int) {
    return getNoteOutport();
}

} // namespace mvr::core
