/*
 * Turns one note stream into gates, note events and control buffers for a set of voices. Each
 * process call clears the event outports, sets up drone voices, handles the input events, then
 * renders a block for each active voice. A held note is an InputVoice in mHeld; an OutputVoice
 * sounds it, and attach and detach keep the pointers between the two in step. A note can be held
 * without a voice, after stealing or in mono mode, and a voice can ring on without a note until it
 * falls asleep.
 */
#include "src/main/cpp/processor/NoteVoiceExpanderProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// These index InputVoice::ramps. The order has to match the event types from TRANSPOSE to
// PRESSURE, because processExpressionEvent subtracts TRANSPOSE from the type to get the index, and
// detach loops from AMPLITUDE_RAMP to PRESSURE_RAMP.
constexpr int TRANSPOSE_RAMP = 0;
constexpr int AMPLITUDE_RAMP = 1;
constexpr int PAN_RAMP = 2;
constexpr int TIMBRE_RAMP = 3;
constexpr int PRESSURE_RAMP = 4;
constexpr float RELEASE_VELOCITY_OF_PEDAL = 0.5f;

unsigned voicesOf(ProcessorEnvironment const& env) {
    return env.getFirst() == 0 ? 1u : env.getFirst();
}

// Appends a record when the buffer holds records of that type (the port types come from the
// specification: a wrong one drops the record rather than writing past it).
template <typename T>
void appendTyped(EventOutport* port, T const& record) {
    EventBufferBase* buffer = port ? port->getEventBuffer() : nullptr;
    if (buffer != nullptr && buffer->getRecordSize() == sizeof(T))
        buffer->appendRecord(&record);
}

void clearEvents(EventOutport* port) {
    if (port == nullptr)
        return;
    if (port->isDiscrete()) {
        static_cast<DiscreteParameterOutport*>(port)->clear();
        return;
    }
    if (EventBufferBase* buffer = port->getEventBuffer())
        buffer->clear();
}

int keyOf(NoteEvent const& event) {
    return event.key & 127;
}

int channelOf(NoteEvent const& event) {
    return event.channel & 15;
}

// Lands exactly on the target and does not overshoot: from 60 toward 60.5 in steps of 0.3 gives
// 60.3, then 60.5. renderGlide depends on this, as it compares the two with ==.
float moveToward(float current, float target, float step) {
    if (current < target)
        return std::min(current + step, target);
    return std::max(current - step, target);
}

} // namespace

NoteVoiceExpanderProcessor::NoteVoiceExpanderProcessor(ProcessorSpecification const& spec,
                                                       ProcessorEnvironment const& env)
    : PolyphonicExpanderProcessor(spec, env, voicesOf(env)) {
    unsigned const voices = numVoices();
    mOutputVoices.resize(voices);
    for (unsigned v = 0; v < voices; ++v)
        mOutputVoices[v].index = int(v);
    mHeld.reserve(NUM_INPUT_VOICES);
    mLastStackIndex.assign(voices, 0);
    mScratch.assign(size_t(spec.actualBufferSize(env)) + AudioBuffer::PATTERN_SLOTS, 0.0f);
    mUsablePorts = hasExpectedPorts(spec);
    if (numOutports() > STACK_INDEX) {
        // mLastStackIndex starts at 0 and writeStackIndex skips unchanged values, so the initial 0
        // has to be written here or it would not reach the outport until the index had changed.
        for (unsigned v = 0; v < voices; ++v)
            appendTyped(getVoiceEventOutport(STACK_INDEX, v), IntEvent{INT32_MIN, 0});
    }
}

bool NoteVoiceExpanderProcessor::hasExpectedPorts(ProcessorSpecification const& spec) {
    // The number of ports is checked before the types are read by index, and outports beyond
    // NUM_OUTPORTS are not looked at. A false result makes process return 0 at once, ahead of the
    // buffer accesses that count on these types.
    if (spec.numInPorts() < 1 || spec.inPorts()[0] != 12 || spec.numOutPorts() < NUM_OUTPORTS)
        return false;
    PortList const expected = outportTypes();
    for (size_t p = 0; p < NUM_OUTPORTS; ++p) {
        PortType const type = spec.outPorts()[p];
        bool const fits = p == STACK_INDEX ? (type == 13 || type == 24) : type == expected[p];
        if (!fits)
            return false;
    }
    return true;
}

NoteVoiceExpanderProcessor::~NoteVoiceExpanderProcessor() = default;

uint8_t NoteVoiceExpanderProcessor::velocityByte(float velocity) {
    double const scaled = double(velocity) * 126.0 + 0.5;
    // NaN fails the comparisons and ends as 1, and huge values are caught before the conversion to
    // int could overflow. Otherwise 0 gives 1, 0.5 gives 63.5 and so 64, and 1 gives 126.5 and so
    // 127; 0 itself is not returned.
    if (!(scaled > -1e9 && scaled < 1e9))
        return scaled > 0 ? 127 : 1;
    int const byte = int(scaled) + 1;
    return uint8_t(std::clamp(byte, 1, 127));
}

PortList NoteVoiceExpanderProcessor::outportTypes() {
    PortType const types[NUM_OUTPORTS] = {14, 0, 0, 0, 0, 0, 0, 0, 12, 24, 0};
    PortList list(NUM_OUTPORTS);
    for (size_t i = 0; i < NUM_OUTPORTS; ++i)
        list[i] = types[i];
    return list;
}

void NoteVoiceExpanderProcessor::appendGate(EventOutport* port, time_fx1616 time, bool on, int key, int velocityByte,
                                            int stackIndex, int channel) {
    NoteTriggerEvent gate;
    gate.time = time;
    gate.data[0] = on ? 1 : 0;
    gate.data[1] = uint8_t(key & 127);
    gate.data[2] = uint8_t(velocityByte);
    gate.data[3] = uint8_t(stackIndex);
    gate.data[4] = uint8_t(channel & 15);
    appendTyped(port, gate);
}

// Fills just the first PATTERN_SLOTS values and marks the buffer as compressed, so a constant
// costs the same for any block length. Readers must check isCompressed before they index by frame.
void NoteVoiceExpanderProcessor::writeConstant(AudioBuffer& buffer, float value) {
    float* pattern = buffer.data();
    for (unsigned i = 0; i < AudioBuffer::PATTERN_SLOTS; ++i)
        pattern[i] = value;
    buffer.afterWrite(true);
}

bool NoteVoiceExpanderProcessor::shouldRetrigger(bool fromRelease) const {
    if (!isMono())
        return true;
    return fromRelease ? mRetriggerOnRelease : mRetriggerOnNoteOn;
}

// With mLegatoGlide set, a note glides if another was sounding when it began; mNoGlide overrules
// this.
bool NoteVoiceExpanderProcessor::shouldGlide(bool legato) const {
    if (mLegatoGlide && !legato)
        return false;
    return !mNoGlide;
}

EventInport* NoteVoiceExpanderProcessor::noteInport() {
    return numInports() > 0 ? static_cast<EventInport*>(getInport(0)) : nullptr;
}

AudioBuffer& NoteVoiceExpanderProcessor::voiceBuffer(unsigned port, int voice) {
    return *getVoiceAudioOutport(port, unsigned(voice))->getBuffer();
}

// --- pools ---

InputVoice* NoteVoiceExpanderProcessor::startInputVoice(NoteEvent const& note, int stackIndex) {
    // The first free slot is taken. Its ramps may still hold a former note's values, so each
    // returns to neutral: amplitude 1, the rest 0. With no slot free the result is null and
    // nothing is added to mHeld.
    for (InputVoice& slot : mInputVoices) {
        if (slot.inUse)
            continue;
        slot.note = note;
        slot.outputVoice = nullptr;
        slot.stackIndex = stackIndex;
        slot.inUse = true;
        slot.ramps[TRANSPOSE_RAMP].reset(0);
        slot.ramps[AMPLITUDE_RAMP].reset(1.0f);
        slot.ramps[PAN_RAMP].reset(0);
        slot.ramps[TIMBRE_RAMP].reset(0);
        slot.ramps[PRESSURE_RAMP].reset(0);
        mHeld.push_back(&slot); // reserved for the whole pool
        return &slot;
    }
    return nullptr;
}

void NoteVoiceExpanderProcessor::endInputVoice(InputVoice* inputVoice) {
    // The note may have lost its voice to another, so the voice is detached just when both
    // pointers agree. Passing true freezes its controls for the release.
    if (inputVoice->outputVoice != nullptr && inputVoice->outputVoice->inputVoice == inputVoice)
        detach(*inputVoice->outputVoice, true);
    inputVoice->outputVoice = nullptr;
    inputVoice->inUse = false;
    inputVoice->stackIndex = -1;
    auto it = std::find(mHeld.begin(), mHeld.end(), inputVoice);
    if (it != mHeld.end())
        mHeld.erase(it);
}

void NoteVoiceExpanderProcessor::detach(OutputVoice& voice, bool noteEnds) {
    InputVoice* note = voice.inputVoice;
    if (note == nullptr)
        return;
    // Saved while the note is still reachable: process adds it to the pitch of a voice that rings
    // on without a note.
    voice.lastTranspose = note->ramps[TRANSPOSE_RAMP].getCurrentOutputValue();
    // Unless it drones, a voice without a note gets no new gain, pan, timbre or pressure in
    // process, so the last values are written here as constants for the release. The gain is cubed
    // just as in process: an amplitude of 0.5 gives 0.125. With noteEnds false the ramps are not
    // frozen, as the note may stay held.
    if (noteEnds) {
        for (int r = AMPLITUDE_RAMP; r <= PRESSURE_RAMP; ++r)
            note->ramps[size_t(r)].hold();
        float const amplitude = note->ramps[AMPLITUDE_RAMP].getCurrentOutputValue();
        writeConstant(voiceBuffer(GAIN, voice.index), amplitude * amplitude * amplitude);
        writeConstant(voiceBuffer(PAN, voice.index), note->ramps[PAN_RAMP].getCurrentOutputValue());
        writeConstant(voiceBuffer(TIMBRE, voice.index), note->ramps[TIMBRE_RAMP].getCurrentOutputValue());
        writeConstant(voiceBuffer(PRESSURE, voice.index), note->ramps[PRESSURE_RAMP].getCurrentOutputValue());
    }
    if (note->outputVoice == &voice)
        note->outputVoice = nullptr;
    voice.inputVoice = nullptr;
}

// Both sides have to be free beforehand, since a former partner would keep its pointer; the
// callers detach the voice first and pass a note that has none.
void NoteVoiceExpanderProcessor::attach(OutputVoice& voice, InputVoice& inputVoice) {
    voice.inputVoice = &inputVoice;
    inputVoice.outputVoice = &voice;
}

// --- choosing voices ---

template <typename Predicate>
int NoteVoiceExpanderProcessor::getOldestVoice(Predicate predicate) const {
    int oldest = -1;
    for (OutputVoice const& voice : mOutputVoices) {
        if (predicate(voice) && (oldest < 0 || voice.startOrder < mOutputVoices[size_t(oldest)].startOrder))
            oldest = voice.index;
    }
    return oldest;
}

InputVoice* NoteVoiceExpanderProcessor::compareInputVoices(InputVoice* a, InputVoice* b) {
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    return keyOf(a->note) > keyOf(b->note) ? a : b;
}

InputVoice* NoteVoiceExpanderProcessor::getNextVoiceToPlay(int stackIndex) {
    InputVoice* best = nullptr;
    // Notes that wait without a voice at the same stack position qualify. Of waiting keys 60 and
    // 67, 67 wins.
    for (InputVoice* held : mHeld) {
        if (held->outputVoice == nullptr && held->stackIndex == stackIndex)
            best = compareInputVoices(best, held); // the later one on equal keys
    }
    return best;
}

float NoteVoiceExpanderProcessor::getAndUpdateLastPitch(float pitch) {
    // A negative mLastPitch stands for no earlier pitch; the note then starts from its own pitch
    // and has no distance to glide.
    float const last = mLastPitch < 0 ? pitch : mLastPitch;
    mLastPitch = pitch;
    return last;
}

OutputVoice* NoteVoiceExpanderProcessor::firstInactiveOrNext() {
    for (OutputVoice& voice : mOutputVoices) {
        if (!voice.active) {
            mLastAssigned = voice.index;
            return &voice;
        }
    }
    // With each voice active the rotation moves on: of 4 voices, 3 is followed by 0. The voice
    // returned may still have a note, so callers detach it before they attach another.
    mLastAssigned = (mLastAssigned + 1) % int(mOutputVoices.size());
    return &mOutputVoices[size_t(mLastAssigned)];
}

OutputVoice* NoteVoiceExpanderProcessor::getOutputVoice(time_fx1616 time, InputVoice* inputVoice, bool& notePlaying,
                                                        bool fromRelease) {
    // Read before anything below stops or detaches a voice, since the caller takes it for whether
    // a note was sounding when the new one came.
    notePlaying = std::any_of(mOutputVoices.begin(), mOutputVoices.end(),
                              [](OutputVoice const& voice) { return voice.inputVoice != nullptr; });
    int const stack = inputVoice->stackIndex;
    if (isMono()) {
        bool const retrigger = fromRelease ? mRetriggerOnRelease : mRetriggerOnNoteOn;
        for (OutputVoice& voice : mOutputVoices) {
            bool const free = voice.inputVoice == nullptr;
            // In mono mode a voice that rings on without a note is replaced, and with retriggering
            // so is the voice that plays the same stack position. True mono hands back that very
            // voice; otherwise it is stopped and the search goes on.
            bool const qualifies = voice.active && (free || (retrigger && voice.inputVoice->stackIndex == stack));
            if (!qualifies)
                continue;
            if (isTrueMono())
                return &voice;
            stopVoice(time, voice.index);
            detach(voice, false);
        }
        if (!retrigger) {
            for (OutputVoice& voice : mOutputVoices) {
                if (voice.inputVoice != nullptr && voice.inputVoice->stackIndex == stack)
                    return &voice;
            }
        }
        return firstInactiveOrNext();
    }

    int counted = 0;
    int stolen = -1;
    for (OutputVoice& voice : mOutputVoices) {
        if (!voice.active)
            continue;
        if (isVoicePlaying(voice.index))
            ++counted;
        // Compares with the key the voice's gate was opened with. A released voice is stolen
        // whatever its stack position, a held one just for the same position, so that the copies
        // of one stacked note do not steal from each other here.
        if (mStealSameKey && voice.key == keyOf(inputVoice->note)) {
            if (voice.inputVoice == nullptr) {
                stopVoice(time, voice.index);
                stolen = voice.index;
            } else if (voice.inputVoice->stackIndex == stack) {
                stopVoice(time, voice.index);
                detach(voice, false);
                stolen = voice.index;
            }
        }
    }
    // One place has to be free for the new note: with a limit of 8 and 8 voices counted, 8 - 8 + 1
    // = 1 is stolen. Released voices go first, the oldest before the others; held ones follow if
    // no released one is left.
    for (int toSteal = counted - mVoiceLimit + 1; toSteal > 0; --toSteal) {
        int victim = getOldestVoice([this](OutputVoice const& voice) {
            return voice.active && voice.inputVoice == nullptr && isVoicePlaying(voice.index);
        });
        if (victim < 0)
            victim = getOldestVoice(
                [this](OutputVoice const& voice) { return voice.active && isVoicePlaying(voice.index); });
        if (victim < 0)
            break;
        stopVoice(time, victim);
        detach(mOutputVoices[size_t(victim)], false);
        stolen = victim;
    }
    // With every voice still sounding, the note takes the voice it has just stolen: the rotation could
    // hand it a voice that still plays a held note and cut that one off as well.
    bool const allActive =
        std::all_of(mOutputVoices.begin(), mOutputVoices.end(), [](OutputVoice const& voice) { return voice.active; });
    if (allActive && stolen >= 0) {
        mLastAssigned = stolen;
        return &mOutputVoices[size_t(stolen)];
    }
    return firstInactiveOrNext();
}

// --- output records ---

void NoteVoiceExpanderProcessor::writeGate(OutputVoice const& voice, time_fx1616 time, bool on, int key, float velocity,
                                           int stackIndex, int channel) {
    appendGate(getVoiceEventOutport(GATE, unsigned(voice.index)), time, on, key, velocityByte(velocity), stackIndex,
               channel);
}

void NoteVoiceExpanderProcessor::writeNoteEvent(OutputVoice const& voice, NoteEvent const& event) {
    appendTyped(getVoiceEventOutport(NOTE_EVENTS, unsigned(voice.index)), event);
}

void NoteVoiceExpanderProcessor::writeStackIndex(int voice, int stackIndex) {
    if (mLastStackIndex[size_t(voice)] == stackIndex)
        return;
    mLastStackIndex[size_t(voice)] = stackIndex;
    appendTyped(getVoiceEventOutport(STACK_INDEX, unsigned(voice)), IntEvent{0, stackIndex});
}

float NoteVoiceExpanderProcessor::stackSpread(int stackIndex) const {
    // Spreads the copies evenly over -1...1: with 3 of them the indexes give -1, 0 and 1. The
    // early return also avoids a division by zero for a single copy.
    if (mVoiceStacking < 2)
        return 0;
    return float(stackIndex) / float(mVoiceStacking - 1) * 2.0f - 1.0f;
}

void NoteVoiceExpanderProcessor::startGlide(OutputVoice& voice, InputVoice const& inputVoice, float glideStart,
                                            bool glide) {
    int const key = keyOf(inputVoice.note);
    float const velocity = inputVoice.note.transition.value;
    voice.startOrder = ++mNoteCounter;
    voice.channel = channelOf(inputVoice.note);
    voice.targetPitch = float(key);
    voice.targetVelocity = velocity;
    if (!glide) {
        voice.currentPitch = float(key);
        voice.pitchStep = 0;
        voice.currentVelocity = velocity;
    } else {
        voice.currentPitch = glideStart;
        // The step is the whole distance; process multiplies it by glideRate. From 60 to 72 at a
        // rate of 0.01 the pitch moves 0.12 a frame and takes 100 frames, and any other interval
        // takes about as long.
        voice.pitchStep = std::fabs(float(key) - glideStart);
    }
    voice.active = true;
    voice.lastTranspose = 0;
    // Without a glide the two velocities are equal and the step is 0; with one, the velocity moves
    // from the voice's old value over the same time as the pitch.
    voice.velocityStep = std::fabs(voice.targetVelocity - voice.currentVelocity);
}

// --- events ---

void NoteVoiceExpanderProcessor::processNoteEvent(NoteEvent const& event) {
    switch (event.type) {
    case NoteEvent::NOTE_ON:
        processNoteOnEvent(event);
        break;
    case NoteEvent::NOTE_OFF:
        processNoteOffEvent(event);
        break;
    case NoteEvent::WRAPPED_MIDI:
        processWrappedMidiEvent(event);
        break;
    case NOTE_CHOKE:
        processNoteChoke(event);
        break;
    case NoteEvent::TRANSPOSE:
    case NoteEvent::AMPLITUDE:
    case NoteEvent::PAN:
    case NoteEvent::TIMBRE:
    case NoteEvent::PRESSURE:
        processExpressionEvent(event);
        break;
    default:
        break;
    }
}

void NoteVoiceExpanderProcessor::processNoteOnEvent(NoteEvent const& event) {
    int const channel = channelOf(event);
    int const key = keyOf(event);
    // A key that is down, or kept by the pedal, ends before it starts again, so one key and
    // channel do not gather two sets of held notes. Clearing the sustain mark also keeps a later
    // pedal release from ending the new note.
    if (mKeysDown[size_t(channel)][size_t(key)] || mKeysSustained[size_t(channel)][size_t(key)]) {
        NoteEvent off = event;
        off.type = NoteEvent::NOTE_OFF;
        processEffectiveNoteOffEvent(off);
        mKeysDown[size_t(channel)][size_t(key)] = false;
        mKeysSustained[size_t(channel)][size_t(key)] = false;
    }
    processEffectiveNoteOnEvent(event);
    mKeysDown[size_t(channel)][size_t(key)] = true;
}

void NoteVoiceExpanderProcessor::processNoteOffEvent(NoteEvent const& event) {
    int const channel = channelOf(event);
    int const key = keyOf(event);
    // A note-off without its note-on is dropped. Under the pedal the key moves from down to
    // sustained, and releaseHoldPedalNotes ends it later.
    if (!mKeysDown[size_t(channel)][size_t(key)])
        return;
    if (mPedalDown[size_t(channel)])
        mKeysSustained[size_t(channel)][size_t(key)] = true;
    else
        processEffectiveNoteOffEvent(event);
    mKeysDown[size_t(channel)][size_t(key)] = false;
}

void NoteVoiceExpanderProcessor::processEffectiveNoteOnEvent(NoteEvent const& event) {
    if (mVoiceStacking < 1)
        return;
    int const key = keyOf(event);
    int const channel = channelOf(event);
    float const velocity = event.transition.value;
    bool const mono = isMono();
    bool legato = false;
    bool glideStartTaken = false;
    float glideStart = float(key);
    for (int s = 0; s < mVoiceStacking; ++s) {
        InputVoice* inputVoice = startInputVoice(event, s);
        if (inputVoice == nullptr)
            return; // pool full: the note (or its further copies) is dropped
        bool notePlaying = false;
        OutputVoice* voice = getOutputVoice(event.time, inputVoice, notePlaying, event.type == NoteEvent::NOTE_OFF);
        if (s == 0)
            legato = notePlaying;
        // A mono voice in the middle of a glide hands on the pitch it has reached. It is read
        // before startGlide overwrites it, and one start value serves all copies of the note.
        if (mono && notePlaying && !glideStartTaken) {
            glideStart = voice->currentPitch;
            mLastPitch = voice->currentPitch;
            glideStartTaken = true;
        }
        voiceWasActivated(voice->index);

        bool newGate = true;
        bool const retrigger = shouldRetrigger(false);
        // The stack index is read before detach clears the pointer, and the off records carry the
        // voice's old key; they go ahead of the new gate at the same time.
        if (legato && retrigger) {
            int const previousStack = voice->inputVoice != nullptr ? voice->inputVoice->stackIndex : 0;
            writeGate(*voice, event.time, false, voice->key, velocity, previousStack, channel);
            NoteEvent off = event;
            off.type = NoteEvent::NOTE_OFF;
            off.channel = voice->channel;
            off.key = voice->key;
            writeNoteEvent(*voice, off);
            detach(*voice, false);
        } else {
            detach(*voice, false);
            if (legato)
                newGate = false; // mono legato without retrigger: the voice goes on with its gate and key
        }
        if (newGate) {
            writeGate(*voice, event.time, true, key, velocity, s, channel);
            NoteEvent on = event;
            on.flagB = uint8_t(s);
            writeNoteEvent(*voice, on);
            // The voice's key follows its gate. In legato without a new gate it stays: a voice
            // gated at 60 that moves on to 64 shows the change as a pitch offset of 4.
            voice->key = key;
        }
        if (!glideStartTaken) {
            glideStart = getAndUpdateLastPitch(float(key));
            glideStartTaken = true;
        }
        attach(*voice, *inputVoice);
        startGlide(*voice, *inputVoice, glideStart, shouldGlide(legato));
    }
}

void NoteVoiceExpanderProcessor::processEffectiveNoteOffEvent(NoteEvent const& event) {
    int const key = keyOf(event);
    int const channel = channelOf(event);
    bool const mono = isMono();
    bool glideStartTaken = false;
    for (size_t i = 0; i < mHeld.size();) {
        InputVoice* note = mHeld[i];
        if (keyOf(note->note) != key || channelOf(note->note) != channel) {
            ++i;
            continue;
        }
        OutputVoice* voice = note->outputVoice;
        // Has to be worked out before endInputVoice clears both pointers. It is false for a note
        // whose voice was taken by another, and such a note must not close that voice's gate.
        bool const playing = voice != nullptr && voice->inputVoice == note;
        if (playing && voice->active && mono && !glideStartTaken) {
            mLastPitch = voice->currentPitch;
            glideStartTaken = true;
        }
        int const stack = note->stackIndex;
        endInputVoice(note); // removes it from the held list: i now names the next one
        if (!mono) {
            if (playing) {
                writeGate(*voice, event.time, false, 0, event.transition.value, 0, channel);
                writeNoteEvent(*voice, event);
            }
            continue;
        }
        // When the sounding mono note ends, a waiting note of the same stack position takes over.
        // With 60 waiting and 67 reached, releasing 67 sets mLastPitch to 67, and 60 glides down
        // from there by 7. If the released note was not sounding, nothing else changes.
        InputVoice* candidate = getNextVoiceToPlay(stack);
        if (!playing)
            continue;
        OutputVoice* next = voice;
        if (candidate != nullptr && !mRetriggerOnRelease) {
            attach(*voice, *candidate); // legato return: no gate, the voice keeps its key
        } else {
            writeGate(*voice, event.time, false, 0, event.transition.value, 0, channel);
            writeNoteEvent(*voice, event);
            if (candidate == nullptr)
                continue;
            bool notePlaying = false;
            next = getOutputVoice(event.time, candidate, notePlaying, true);
            voiceWasActivated(next->index);
            detach(*next, false);
            attach(*next, *candidate);
            writeGate(*next, event.time, true, keyOf(candidate->note), candidate->note.transition.value,
                      candidate->stackIndex, channelOf(candidate->note));
            NoteEvent on = candidate->note;
            on.time = event.time;
            on.type = NoteEvent::NOTE_ON;
            on.flagB = uint8_t(candidate->stackIndex);
            writeNoteEvent(*next, on);
            next->key = keyOf(candidate->note);
        }
        float const glideStart = getAndUpdateLastPitch(float(keyOf(candidate->note)));
        startGlide(*next, *candidate, glideStart, !mNoGlide);
    }
}

void NoteVoiceExpanderProcessor::processWrappedMidiEvent(NoteEvent const& event) {
    // The three bytes lie in midi from the lowest up: 0x7F40B0 is status 0xB0, controller 0x40
    // (64, the hold pedal) and value 127, where 64 and above count as down. Pedal events end here;
    // channel pressure is stored for status 0xD0, the first MIDI channel, and is passed on as
    // well.
    int const status = event.midi & 0xFF;
    int const data1 = (event.midi >> 8) & 0x7F;
    int const data2 = (event.midi >> 16) & 0x7F;
    if ((status & 0xF0) == 0xB0 && data1 == 64) {
        processHoldPedalEvent(event.time, status & 15, data2 >= 64);
        return;
    }
    if (status == 0xD0)
        processChannelPressure(0, data1);
    sendToNoteEventPortOfAllVoices(event);
}

void NoteVoiceExpanderProcessor::processHoldPedalEvent(time_fx1616 time, int channel, bool down) {
    channel &= 15;
    if (mPedalDown[size_t(channel)] == down)
        return;
    mPedalDown[size_t(channel)] = down;
    if (!down)
        releaseHoldPedalNotes(time, channel);
}

void NoteVoiceExpanderProcessor::releaseHoldPedalNotes(time_fx1616 time, int channel) {
    channel &= 15;
    auto& sustained = mKeysSustained[size_t(channel)];
    // The marks stay set during the loop and are cleared together after it. A key pressed again
    // under the pedal and still down lost its mark in processNoteOnEvent, so it plays on.
    for (int key = 0; key < 128; ++key) {
        if (!sustained[size_t(key)])
            continue;
        NoteEvent off;
        off.time = time;
        off.type = NoteEvent::NOTE_OFF;
        off.channel = channel;
        off.key = key;
        off.transition.value = RELEASE_VELOCITY_OF_PEDAL;
        processEffectiveNoteOffEvent(off);
    }
    sustained.reset();
}

void NoteVoiceExpanderProcessor::processNoteChoke(NoteEvent const& event) {
    NoteEvent off = event;
    off.type = NoteEvent::NOTE_OFF;
    // The note-off goes first to keep the key marks right; with the pedal down it just marks the
    // key as sustained. Then each active voice is stopped, whatever its key.
    processNoteOffEvent(off);
    for (OutputVoice& voice : mOutputVoices) {
        if (!voice.active)
            continue;
        stopVoice(event.time, voice.index);
        detach(voice, false);
    }
}

void NoteVoiceExpanderProcessor::processExpressionEvent(NoteEvent const& event) {
    if (event.type < NoteEvent::TRANSPOSE || event.type > NoteEvent::PRESSURE)
        return;
    size_t const ramp = size_t(event.type - NoteEvent::TRANSPOSE);
    // Held notes without a voice take the value too, so that they have it if they get a voice
    // back. Times count 1/256 frames, so 2560 >> 8 queues it at frame 10.
    for (InputVoice* note : mHeld) {
        if (keyOf(note->note) != keyOf(event) || channelOf(note->note) != channelOf(event))
            continue;
        note->ramps[ramp].queueValue(event.time >> 8, event.transition.value, event.transition.transitionTimeInSamples);
        if (note->outputVoice != nullptr)
            writeNoteEvent(*note->outputVoice, event);
    }
}

float NoteVoiceExpanderProcessor::processChannelPressure(int flag, int value) {
    float const pressure = float(value) / 127.0f;
    if (flag == 0)
        mChannelPressure = pressure;
    return pressure;
}

void NoteVoiceExpanderProcessor::sendToNoteEventPortOfAllVoices(NoteEvent const& event) {
    for (OutputVoice const& voice : mOutputVoices) {
        if (voice.inputVoice != nullptr)
            writeNoteEvent(voice, event);
    }
}

// --- block ---

void NoteVoiceExpanderProcessor::renderGlide(AudioBuffer& out, float& current, float target, float step,
                                             float const* offset, float constantOffset, unsigned frames) {
    // A value at rest with no ramp becomes a constant. Otherwise each frame moves first and is
    // written afterwards, so a glide from 60 with a step of 0.12 begins at 60.12. The caller's
    // current is updated in place, so the next block resumes where this one ended.
    if (current == target && offset == nullptr) {
        writeConstant(out, current + constantOffset);
        return;
    }
    float* samples = out.data();
    for (unsigned k = 0; k < frames; ++k) {
        current = moveToward(current, target, step);
        samples[k] = current + constantOffset + (offset ? offset[k] : 0.0f);
    }
    out.afterWrite(false);
}

int NoteVoiceExpanderProcessor::process(Context const* context, float glideRate) {
    // A specification without the eleven outport roles in their types (an atom without its ports yet)
    // plays nothing.
    if (!mUsablePorts)
        return 0;
    unsigned const frames =
        std::min<unsigned>(context->getLen(), unsigned(mScratch.size()) - AudioBuffer::PATTERN_SLOTS);
    int const voices = int(mOutputVoices.size());

    for (int v = 0; v < voices; ++v) {
        clearEvents(getVoiceEventOutport(GATE, unsigned(v)));
        clearEvents(getVoiceEventOutport(NOTE_EVENTS, unsigned(v)));
        clearEvents(getVoiceEventOutport(STACK_INDEX, unsigned(v)));
    }

    if (shouldDrone() && mVoiceStacking >= 1) {
        for (int s = 0; s < std::min(mVoiceStacking, voices); ++s) {
            OutputVoice& voice = mOutputVoices[size_t(s)];
            if (isVoiceStopping(s))
                continue;
            if (!isVoiceAwake(s)) {
                voice.active = true;
                voiceWasActivated(s);
            }
            // A drone voice without a note has no ramps, so its controls get neutral values here.
            // If an event below gives it a note, the rendering overwrites them.
            if (voice.inputVoice == nullptr) {
                writeConstant(voiceBuffer(PRESSURE, s), 0);
                writeConstant(voiceBuffer(TIMBRE, s), 0);
                writeConstant(voiceBuffer(GAIN, s), 1.0f);
                writeConstant(voiceBuffer(PAN, s), 0);
                writeStackIndex(s, s);
                writeConstant(voiceBuffer(STACK_SPREAD, s), stackSpread(s));
            }
        }
    }

    if (EventInport* inport = noteInport(); inport != nullptr && inport->isConnected()) {
        forEachNoteGroup(
            inport->getEventBuffer(), [this](NoteEvent const& choke) { processNoteChoke(choke); },
            [this](NoteEvent const& event) { processNoteEvent(event); });
    }

    // Waiting notes run their ramps too, after the events have queued values, so that a note that
    // gets a voice later does not resume from an old value.
    for (InputVoice* note : mHeld) {
        if (note->outputVoice == nullptr) {
            for (AutomationInterpolator& ramp : note->ramps)
                ramp.processSkip(context);
        }
    }

    int counted = 0;
    for (int v = 0; v < voices; ++v) {
        OutputVoice& voice = mOutputVoices[size_t(v)];
        float const pitchStep = voice.pitchStep * glideRate;
        float const velocityStep = voice.velocityStep * glideRate;
        AudioBuffer& pitch = voiceBuffer(PITCH, v);
        if (InputVoice* note = voice.inputVoice) {
            ++counted;
            AutomationInterpolator& transpose = note->ramps[TRANSPOSE_RAMP];
            // A flat transpose ramp is added as one number, which lets a resting pitch stay
            // compressed. A moving one is rendered into the pitch buffer itself and has to be
            // copied to mScratch, because renderGlide overwrites that buffer.
            if (transpose.isFlatAt(0)) {
                renderGlide(pitch, voice.currentPitch, voice.targetPitch, pitchStep, nullptr,
                            transpose.getCurrentOutputValue(), frames);
            } else {
                transpose.process(context, pitch);
                pitch.expandTo(mScratch.data(), frames);
                renderGlide(pitch, voice.currentPitch, voice.targetPitch, pitchStep, mScratch.data(), 0, frames);
            }
            AudioBuffer& gain = voiceBuffer(GAIN, v);
            note->ramps[AMPLITUDE_RAMP].process(context, gain);
            if (gain.isCompressed()) {
                float const a = gain.data()[0];
                writeConstant(gain, a * a * a);
            } else {
                float* samples = gain.data();
                for (unsigned k = 0; k < frames; ++k)
                    samples[k] = samples[k] * samples[k] * samples[k];
                gain.afterWrite(false);
            }
            note->ramps[PAN_RAMP].process(context, voiceBuffer(PAN, v));
            note->ramps[TIMBRE_RAMP].process(context, voiceBuffer(TIMBRE, v));
            AutomationInterpolator& pressureRamp = note->ramps[PRESSURE_RAMP];
            // Asked before process advances the ramp. The channel pressure stands in just for
            // notes with no pressure of their own.
            bool const pressureAtRest = pressureRamp.isFlatAt(0) && pressureRamp.getCurrentOutputValue() == 0;
            AudioBuffer& pressure = voiceBuffer(PRESSURE, v);
            pressureRamp.process(context, pressure);
            if (mChannelPressure > 0 && pressureAtRest)
                writeConstant(pressure, mChannelPressure);
            writeStackIndex(v, note->stackIndex);
            writeConstant(voiceBuffer(STACK_SPREAD, v), stackSpread(note->stackIndex));
        } else if (voice.active) {
            // The voice sounds without a note: its pitch goes on with the last transpose, and
            // gain, pan, timbre and pressure keep what detach or the drone wrote.
            ++counted;
            renderGlide(pitch, voice.currentPitch, voice.targetPitch, pitchStep, nullptr, voice.lastTranspose, frames);
        } else {
            continue;
        }
        AudioBuffer& offset = voiceBuffer(PITCH_OFFSET, v);
        if (pitch.isCompressed()) {
            writeConstant(offset, pitch.data()[0] - float(voice.key));
        } else {
            float const* in = pitch.data();
            float* out = offset.data();
            for (unsigned k = 0; k < frames; ++k)
                out[k] = in[k] - float(voice.key);
            offset.afterWrite(false);
        }
        renderGlide(voiceBuffer(VELOCITY, v), voice.currentVelocity, voice.targetVelocity, velocityStep, nullptr, 0,
                    frames);
        // The voice becomes free for firstInactiveOrNext once it has no note and is asleep. It
        // still counts in this block, since its buffers were written.
        if (voice.inputVoice == nullptr && !isVoiceAwake(v))
            voice.active = false;
    }
    return counted;
}

} // namespace engine
