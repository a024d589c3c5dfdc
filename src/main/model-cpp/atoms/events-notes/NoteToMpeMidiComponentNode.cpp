/*
 * Turns each block of note events into MPE channel messages. With MPE off, processf copies the
 * notes through; otherwise it writes the configuration if due, then the expression changes of held
 * channels, then makes one pass over the input per input channel. In a pass, note-ons claim a
 * member channel and note-offs free it, while both wait in a ring until drain sends them, so that
 * expressions of the same sample can reach the channel first. The passes leave runs in mScratch,
 * which are merged by time into the outport. Channel owners, interpolators and last sent values
 * carry over between blocks.
 */
#include "src/main/model-cpp/atoms/events-notes/NoteToMpeMidiComponentNode.h"

#include "base/core/Assert.h"
#include "base/core/String.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/atoms/events-notes/NoteToMpeMidiComponent.h"

#include <algorithm>
#include <cmath>

namespace mvr::common_atoms {

namespace {

// Null for an unconnected port. processf reads that as no notes, MPE off or an unchanged range,
// depending on the port.
engine::EventBufferBase const* bufferOf(engine::Outport const* outport) {
    return outport ? static_cast<engine::EventBufferBase const*>(outport->getEffectiveBuffer()) : nullptr;
}

// The neutral values the channels start from: no bend, centred pan and timbre, no pressure.
constexpr int32_t INITIAL_SENT[4] = {0, 64, 64, 0};

} // namespace

NoteToMpeMidiComponentNode::NoteToMpeMidiComponentNode(NoteToMpeMidiComponent const* component)
    : ComponentNode(component), mOutport(NOTE_PORT, INITIAL_CAPACITY), mScratch(int(INITIAL_CAPACITY)) {
    // Starting from the neutral values means that a first note with neutral expressions sends its
    // note-on without any expression messages.
    for (ChannelRecord& record : mChannels)
        for (unsigned s = 0; s < SLOTS; ++s)
            record.slots[s].lastSent = INITIAL_SENT[s];
}

NoteToMpeMidiComponentNode::~NoteToMpeMidiComponentNode() = default;

engine::PortType NoteToMpeMidiComponentNode::getInPortType(unsigned int index) const {
    switch (index) {
    case 0:
        return NOTE_PORT;
    case 1:
        return BOOL_PORT;
    case 2:
        return INT_PORT;
    default:
        QUENDA_ILLEGAL_STATE(base::core::String(base::core::StringBuilder("Unknown port index ") + int32_t(index)));
    }
    return NO_PORT_TYPE;
}

void NoteToMpeMidiComponentNode::connectInport(unsigned int index, engine::Outport const* outport) {
    // An index past the last port is ignored, which keeps the write to mInputs in bounds.
    if (index >= 3)
        return;
    mInputs[index] = outport;
    // chooseProcessFunc depends on whether port 0 is connected, so the choice has to be made again
    // after a change.
    reconfigureAndNotifyParent();
}

engine::ProcessableAndProcessFunc NoteToMpeMidiComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    // Without a notes input there is nothing to convert, so the node offers no function to run.
    if (mInputs[0] == nullptr)
        return engine::ProcessableAndProcessFunc();
    return engine::ProcessableAndProcessFunc::of(this, &NoteToMpeMidiComponentNode::processf);
}

// --- Conversions ---

int32_t NoteToMpeMidiComponentNode::nearest(double x) {
    // The negated test also catches NaN, which becomes 0. Larger magnitudes are cut to 2000000000,
    // so the cast below stays within int32_t.
    if (!(std::fabs(x) < 2e9))
        return x != x ? 0 : (x > 0 ? 2000000000 : -2000000000);
    // The offset is just under a half, so exact halves go towards zero: 2.5 gives 2, 2.6 gives 3
    // and -2.5 gives -2.
    return int32_t(std::trunc(x + std::copysign(0.49999997, x)));
}

// Scales by the size of each half of the 14-bit bend, 8191 steps up and 8192 down, before the
// range is divided out. Two semitones give 16382.
int32_t NoteToMpeMidiComponentNode::transposeValue(float semitones) {
    return semitones >= 0 ? nearest(double(semitones) * 8191) : nearest(double(semitones) * 8192);
}

// Divides by the range and shifts to the unsigned 14-bit form. With range 48, a value of 16382
// gives 341 + 8192 = 8533; +48 semitones give 16383 and -48 give 0.
int32_t NoteToMpeMidiComponentNode::pitchBend(int32_t transposeValue, int32_t range) {
    if (range <= 0)
        return 8192; // no range to scale by: the centre
    return std::clamp(transposeValue / range, -8192, 8191) + 8192;
}

// Maps -1, 0 and 1 to 0, 64 and 127. The two halves have different scales because 64 steps lie
// below the centre and 63 above it.
int32_t NoteToMpeMidiComponentNode::panOrTimbre(float value) {
    int32_t const v = value >= 0 ? nearest(double(value) * 63 + 64) : nearest((double(value) + 1) * 64);
    return std::clamp(v, 0, 127);
}

// Maps 0 to 1 onto 0 to 127. Negative input gives a negative number, which the clamp turns into 0.
int32_t NoteToMpeMidiComponentNode::pressure(float value) {
    int32_t const v = value >= 0 ? nearest(double(value) * 127) : nearest(double(value) * 128);
    return std::clamp(v, 0, 127);
}

// Maps 0 to 1 onto 1 to 127, so 0.5 gives 63 + 1 = 64. The result is never 0, because a MIDI
// note-on with velocity 0 counts as a note-off. NaN gives 1.
int32_t NoteToMpeMidiComponentNode::velocityByte(float velocity) {
    double const x = 126.0 * double(velocity) + 0.5;
    if (!(x < 1e9))
        return x != x ? 1 : 127;
    int32_t const n = int32_t(std::trunc(x));
    return n < 0 ? 1 : std::min(n + 1, 127);
}

// --- Output ---

void NoteToMpeMidiComponentNode::addMidiEvent(int status, int data1, int data2) {
    addMidiEventAt(0, status, data1, data2);
}

void NoteToMpeMidiComponentNode::addMidiEventAt(int sample, int status, int data1, int data2) {
    engine::NoteEvent event;
    // Event times carry 8 fractional bits, so sample 10 is stored as 2560; readers shift right by
    // 8 to get the sample back.
    event.time = engine::time_fx1616(sample << 8);
    event.type = engine::NoteEvent::WRAPPED_MIDI;
    event.channel = status >= 0xF0 ? 0 : status & 15;
    event.key = 0;
    // Status goes in the low byte, then the two data bytes: 0x90, 60, 100 packs to 0x643C90.
    event.midi = (status & 0xFF) | (data1 & 0xFF) << 8 | (data2 & 0xFF) << 16;
    mScratch.addEvent(event);
}

void NoteToMpeMidiComponentNode::sendConfiguration() {
    // Both the master and the member channels get this same range, as data entry (controller 6)
    // after the parameter number is selected by controllers 100 and 101.
    int const range = mRange & 0xFF;
    // The MPE configuration message (lower zone, 15 member channels), then the pitch-bend sensitivity
    // of the master channel and of the member channels.
    int const controllers[12][3] = {
        {0xB0, 100, 6},   {0xB0, 101, 0}, {0xB0, 6, 15},  {0xB0, 38, 0},  {0xB0, 100, 0},   {0xB0, 101, 0},
        {0xB0, 6, range}, {0xB0, 38, 0},  {0xB1, 100, 0}, {0xB1, 101, 0}, {0xB1, 6, range}, {0xB1, 38, 0},
    };
    for (auto const& c : controllers)
        addMidiEvent(c[0], c[1], c[2]);
    mConfigurationSent = true;
}

// The comparison uses the converted value, so interpolator movement too small to change the
// converted number sends nothing.
void NoteToMpeMidiComponentNode::sendSlotIfChanged(unsigned channel, unsigned slot, int sample) {
    ExpressionSlot& s = mChannels[channel].slots[slot];
    float const value = s.interpolator.getCurrentOutputValue();
    int const ch = int(channel);
    switch (slot) {
    case TRANSPOSE_SLOT: {
        int32_t const e = transposeValue(value);
        if (e == s.lastSent)
            return;
        s.lastSent = e;
        int32_t const bend = pitchBend(e, mRange);
        // The 14-bit bend leaves as two 7-bit bytes, low part first: 8533 becomes 85 and 66.
        addMidiEventAt(sample, 0xE0 | ch, bend & 0x7F, bend >> 7);
        return;
    }
    case PAN_SLOT:
    case TIMBRE_SLOT: {
        int32_t const v = panOrTimbre(value);
        if (v == s.lastSent)
            return;
        s.lastSent = v;
        addMidiEventAt(sample, 0xB0 | ch, slot == PAN_SLOT ? 10 : 74, v);
        return;
    }
    default: {
        int32_t const p = pressure(value);
        if (p == s.lastSent)
            return;
        s.lastSent = p;
        addMidiEventAt(sample, 0xD0 | ch, p, 0);
        return;
    }
    }
}

// --- Notes ---

int NoteToMpeMidiComponentNode::findOwner(int key, int inputChannel) const {
    // Starts at 1 because channel 0 is the master and never owns a note. Callers pass keys 0 to
    // 127 only, so a free channel, marked 255, cannot match.
    for (unsigned c = 1; c < CHANNELS; ++c)
        if (mChannels[c].key == key && mChannels[c].inputChannel == inputChannel)
            return int(c);
    return -1;
}

// Clears a released channel so the next note does not inherit its expressions. UNSENT makes that
// note send all four values before its note-on, since the receiver may still hold the old ones.
void NoteToMpeMidiComponentNode::resetSlots(ChannelRecord& record) {
    for (ExpressionSlot& s : record.slots) {
        s.interpolator.reset(0);
        s.lastSent = UNSENT;
    }
}

void NoteToMpeMidiComponentNode::queue(engine::NoteEvent const& event, int32_t type, int32_t channel) {
    // A full ring holds records at or before this event's sample only, so sending them now keeps the
    // time order and loses nothing.
    if (mRingWrite - mRingRead >= RING_SIZE)
        drain();
    // The counters only grow and are reduced modulo the ring size. As 256 divides the range of
    // unsigned, indexing and the fill count survive wrap-around.
    engine::NoteEvent& record = mRing[mRingWrite % RING_SIZE];
    record = event;
    // The copy takes the output channel here, so drain no longer needs to know who owns the key,
    // even if the owner is released at the same sample.
    record.type = type;
    record.channel = channel;
    ++mRingWrite;
}

void NoteToMpeMidiComponentNode::drain() {
    while (mRingRead != mRingWrite) {
        engine::NoteEvent const& r = mRing[mRingRead % RING_SIZE];
        ++mRingRead;
        unsigned const ch = unsigned(r.channel) & 15;
        int const d = std::max(0, int(r.time >> 8));
        ChannelRecord& record = mChannels[ch];
        if (r.type == engine::NoteEvent::NOTE_OFF) {
            // The sent bits record which keys are sounding on each output channel, whether or not
            // the channel has an owner.
            put(record.sent, r.key, false);
            addMidiEventAt(d, 0x80 | int(ch), r.key, velocityByte(r.transition.value));
            continue;
        }
        // A key already sounding on this channel is ended first, so note-ons and note-offs stay
        // paired for the receiver.
        if (has(record.sent, r.key))
            addMidiEventAt(d, 0x80 | int(ch), r.key, 0);
        put(record.sent, r.key, true);
        // Notes on the master channel, and notes whose owner was already released at this same
        // sample, go out without expression messages.
        if (record.key != FREE) {
            // The channel is brought up to date before its note starts.
            for (unsigned s = 0; s < SLOTS; ++s) {
                record.slots[s].interpolator.processSkip(0, d);
                sendSlotIfChanged(ch, s, d);
            }
        }
        addMidiEventAt(d, 0x90 | int(ch), r.key, velocityByte(r.transition.value));
    }
}

void NoteToMpeMidiComponentNode::processf(engine::Context const* context) {
    auto* out = static_cast<engine::EventBuffer<engine::NoteEvent>*>(mOutport.getEventBuffer());
    out->clear();
    engine::EventBufferBase const* in = bufferOf(mInputs[0]);
    engine::EventBufferBase const* on = bufferOf(mInputs[1]);
    unsigned const count = in ? in->getCount() : 0;
    // Only the first event of the block counts; no event at all means MPE is off for this block.
    bool const mpe =
        on != nullptr && on->getCount() > 0 && static_cast<engine::BoolEvent const*>(on->getRecord(0))->value;
    if (!mpe) {
        for (unsigned i = 0; i < count; ++i)
            out->addEvent(*static_cast<engine::NoteEvent const*>(in->getRecord(i)));
        return;
    }
    mScratch.clear();
    if (!mActive) {
        mActive = true;
        mConfigurationSent = false;
    }
    engine::EventBufferBase const* range = bufferOf(mInputs[2]);
    if (range != nullptr && range->getCount() > 0) {
        int32_t const r = static_cast<engine::IntEvent const*>(range->getRecord(0))->value;
        // A new range has to reach the receiver before any bend scaled by it, so the configuration
        // is sent again ahead of the expressions below.
        if (r != mRange) {
            mRange = r;
            mConfigurationSent = false;
        }
    }
    if (!mConfigurationSent)
        sendConfiguration();

    int const len = int(context->getLen());
    // Held notes send their expression changes once per block, at sample 0. Values queued further
    // down show up at a note start on that channel or at the next block.
    for (unsigned c = 0; c < CHANNELS; ++c) {
        if (mChannels[c].key == FREE)
            continue;
        for (unsigned s = 0; s < SLOTS; ++s) {
            mChannels[c].slots[s].interpolator.processSkip(0, len);
            sendSlotIfChanged(c, s, 0);
        }
    }

    // One pass per input channel. Each pass adds a run to mScratch that is in time order as long
    // as the input is.
    for (int j = 0; j < int(CHANNELS); ++j) {
        // Run 0 is the block-start messages and run j + 1 belongs to input channel j. Entry 0 of
        // mRunStarts stays 0, and the entry after the last run marks its end.
        mRunStarts[j + 1] = mScratch.getCount();
        int last = -1;
        for (unsigned i = 0; i < count; ++i) {
            auto const& e = *static_cast<engine::NoteEvent const*>(in->getRecord(i));
            if ((e.channel & 15) != j)
                continue;
            int const sample = std::max(0, int(e.time >> 8));
            // Moving to a later sample sends the notes held for the earlier one, whose expressions
            // have all been queued by then.
            if (sample > last) {
                drain();
                last = sample;
            }
            // Keys outside 0 to 127 would index past the two 64-bit words of the sent set and
            // could match the FREE mark.
            bool const validKey = e.key >= 0 && e.key < 128;
            switch (e.type) {
            case engine::NoteEvent::NOTE_ON: {
                if (!validKey)
                    break;
                // A repeated key keeps its channel. Otherwise the note takes the channel with its
                // own input number if free, then the lowest free one: two keys on input channel 0
                // go to channels 1 and 2.
                int c = findOwner(e.key, j);
                if (c < 0 && j >= 1 && mChannels[j].key == FREE)
                    c = j;
                for (unsigned k = 1; c < 0 && k < CHANNELS; ++k)
                    if (mChannels[k].key == FREE)
                        c = int(k);
                if (c >= 0) {
                    mChannels[c].key = uint8_t(e.key);
                    mChannels[c].inputChannel = uint8_t(j);
                }
                // With all 15 member channels taken, the note keeps its input channel and gets no
                // owner.
                queue(e, engine::NoteEvent::NOTE_ON, c >= 0 ? c : e.channel);
                break;
            }
            case engine::NoteEvent::NOTE_OFF: {
                if (!validKey)
                    break;
                int const c = findOwner(e.key, j);
                if (c >= 0) {
                    resetSlots(mChannels[c]);
                    mChannels[c].key = FREE;
                    mChannels[c].inputChannel = FREE;
                }
                // A note that never had an owner ends on its input channel, the one its note-on
                // used.
                queue(e, engine::NoteEvent::NOTE_OFF, c >= 0 ? c : e.channel);
                break;
            }
            case engine::NoteEvent::WRAPPED_MIDI: {
                int status = e.midi & 0xFF;
                // System messages have no channel, so their status stays whole; other messages
                // take this pass's channel number.
                if (status < 0xF0)
                    status = (status & 0xF0) | j;
                addMidiEventAt(sample, status, (e.midi >> 8) & 0xFF, (e.midi >> 16) & 0xFF);
                break;
            }
            case engine::NoteEvent::TRANSPOSE:
            case engine::NoteEvent::PAN:
            case engine::NoteEvent::TIMBRE:
            case engine::NoteEvent::PRESSURE: {
                if (!validKey)
                    break;
                unsigned const slot = e.type == engine::NoteEvent::TRANSPOSE ? TRANSPOSE_SLOT
                                      : e.type == engine::NoteEvent::PAN     ? PAN_SLOT
                                      : e.type == engine::NoteEvent::TIMBRE  ? TIMBRE_SLOT
                                                                             : PRESSURE_SLOT;
                int const c = findOwner(e.key, j);
                // Without an owner the value goes to the master channel's slot, which is never sent.
                mChannels[c >= 0 ? c : 0].slots[slot].interpolator.queueValue(sample, e.transition.value,
                                                                              e.transition.transitionTimeInSamples);
                break;
            }
            default:
                break; // amplitude and the rest have no MPE message
            }
        }
        // Sends the notes of the last sample, so the ring is empty before the next channel's run
        // begins.
        drain();
    }
    mRunStarts[CHANNELS + 1] = mScratch.getCount();

    // The runs (the chunk-start messages, then one per input channel) merged in time order; at equal
    // times the earlier run goes first.
    unsigned heads[CHANNELS + 1];
    for (unsigned r = 0; r <= CHANNELS; ++r)
        heads[r] = mRunStarts[r];
    // Picks the earliest head among the 17 runs each time round, until all are used up.
    for (;;) {
        int best = -1;
        engine::time_fx1616 bestTime = 0;
        for (unsigned r = 0; r <= CHANNELS; ++r) {
            if (heads[r] >= mRunStarts[r + 1])
                continue;
            engine::time_fx1616 const t = mScratch.getTimeAt(heads[r]);
            // The strict comparison keeps the earlier run at equal times, so block-start
            // configuration and expressions come before notes at sample 0.
            if (best < 0 || t < bestTime) {
                best = int(r);
                bestTime = t;
            }
        }
        if (best < 0)
            break;
        out->addEvent(*mScratch.getEvent(heads[best]++));
    }
}

} // namespace mvr::common_atoms
