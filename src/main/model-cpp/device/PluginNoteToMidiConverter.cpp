/*
 * Each chunk, process empties the plug-in's input events and convert refills them: setup messages
 * first, then expression changes, then the events of channels 0 to 15 in turn. Notes wait in a
 * ring until a later event or the end of the channel flushes them. Held keys, member channels and
 * last-sent values last from chunk to chunk, so an expression goes out only when it differs from
 * what was sent before. Expression events read during conversion only change stored or queued
 * values; sendExpressionUpdates sends them in a later chunk, or in MPE flushRing does just before
 * a note-on.
 */
#include "src/main/model-cpp/device/PluginNoteToMidiConverter.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::core {

namespace {

// Record types of the note-expression events, in the order tuning, volume, pan, timbre, pressure.
constexpr uint8_t NOTE_EXPRESSION_TYPES[PluginNoteToMidiConverter::EXPRESSIONS] = {
    PluginHostEvent::TUNING, PluginHostEvent::VOLUME, PluginHostEvent::PAN, PluginHostEvent::TIMBRE,
    PluginHostEvent::PRESSURE};

// Halves away from zero.
inline int roundHalfAway(double v) {
    return int(std::lround(v));
}

inline int clamp7(int v) {
    return std::clamp(v, 0, 127);
}

// The index of a note event type among tuning (2), volume (3), pan (4), timbre (5), pressure (6).
inline int expressionIndex(int32_t type) {
    // Relies on the five types being consecutive: pan (4) gives 4 - 2 = 2, its row in the key
    // tables.
    return type - engine::NoteEvent::TRANSPOSE;
}

} // namespace

void PluginNoteToMidiConverter::MpeChannel::reset() {
    pitch.reset(0);
    pan.reset(0);
    timbre.reset(0);
    pressure.reset(0);
    // No 7-bit value equals INT32_MIN, so the next sendMpeChannel sends the messages again even
    // for neutral values.
    lastPitch = lastPan = lastTimbre = lastPressure = INT32_MIN;
}

// Object-manager thread: the key tables are made here, so that no mode needs memory later.
PluginNoteToMidiConverter::PluginNoteToMidiConverter() : mTables(std::make_unique<KeyTables>()) {
    // Index 1 is volume, which rests at 1; the other four rest at 0.
    for (auto& channel : mTables->noteExpression)
        for (size_t e = 0; e < EXPRESSIONS; ++e)
            channel[e].fill(e == 1 ? 1.0f : 0.0f);
    // NAN compares unequal to every value, so a key's first comparison sends even a neutral value.
    for (auto& channel : mTables->noteExpressionSent)
        for (auto& section : channel)
            section.fill(NAN);
}

int PluginNoteToMidiConverter::midiVelocity(float velocity) {
    // The lowest result is 1 because a MIDI note-on with velocity 0 means note-off. A velocity of
    // 0.5 gives trunc(63.5) + 1 = 64, and 1.0 gives trunc(126.5) + 1 = 127.
    double const scaled = std::trunc(126.0 * double(velocity) + 0.5);
    // The negated test also catches NaN, and the upper bound keeps the cast to int in range.
    if (!(scaled >= 0) || scaled > 1e6)
        return 1;
    return std::min(127, int(scaled) + 1);
}

int PluginNoteToMidiConverter::pitchBend(float semitones, int32_t range) {
    // The two scales differ because a bend reaches down to -8192 but up only to 8191.
    int const k =
        semitones >= 0 ? roundHalfAway(double(semitones) * 8191.0) : roundHalfAway(double(semitones) * 8192.0);
    // Integer division cuts toward zero: with range 48, 12 semitones give 98292 / 48 = 2047 and
    // -12 give -98304 / 48 = -2048.
    int const w = k / (range > 0 ? range : 1);
    // The result is signed, with 0 for no bend; sendMpeChannel adds the offset of 8192.
    return std::clamp(w, -8192, 8191);
}

int PluginNoteToMidiConverter::bipolar7Bit(float value) {
    double const v = double(value);
    // Each half has its own scale so that -1, 0 and 1 land exactly on 0, 64 and 127.
    return clamp7(v >= 0 ? roundHalfAway(64.0 + 63.0 * v) : roundHalfAway(64.0 * (v + 1.0)));
}

int PluginNoteToMidiConverter::pressure7Bit(float value) {
    double const v = double(value);
    // Negative values end at 0 through the clamp; 0.5 gives 63.5, rounded to 64.
    return clamp7(v >= 0 ? roundHalfAway(127.0 * v) : roundHalfAway(128.0 * v));
}

// Audio thread from here on.

void PluginNoteToMidiConverter::process(engine::Context const* context) {
    if (mAudioContext == nullptr)
        return;
    // Done even when no input is connected, so that the events of the last chunk do not stay
    // behind.
    mAudioContext->clearInputEvents();
    if (mNoteInput != nullptr || mDestination != nullptr)
        convert(context);
}

void PluginNoteToMidiConverter::writeMidi(int offset, uint8_t status, uint8_t data1, uint8_t data2) {
    // Without a context or a free record the event is dropped, and the caller is not told.
    PluginHostEvent* event = mAudioContext != nullptr ? mAudioContext->addInputEvent() : nullptr;
    if (event == nullptr)
        return;
    std::memset(event, 0, sizeof *event);
    event->kind = PluginHostEvent::MIDI;
    event->sampleOffset = uint16_t(offset);
    // Beat time is taken as fixed point with 32 fractional bits: 0x180000000 becomes 1.5.
    event->songPosition = mContext != nullptr ? double(mContext->getBeatTimeAt(offset)) * 0x1p-32 : 0.0;
    event->data.midi[0] = status;
    event->data.midi[1] = data1;
    event->data.midi[2] = data2;
}

void PluginNoteToMidiConverter::writeSysex(int offset, unsigned char const* bytes, int length) {
    PluginHostEvent* event = mAudioContext != nullptr ? mAudioContext->addInputEvent() : nullptr;
    if (event == nullptr)
        return;
    std::memset(event, 0, sizeof *event);
    event->kind = PluginHostEvent::SYSEX;
    event->sampleOffset = uint16_t(offset);
    event->songPosition = mContext != nullptr ? double(mContext->getBeatTimeAt(offset)) * 0x1p-32 : 0.0;
    // The length must already lie between 1 and MAX_SYSEX_BYTES; convertChannel checks this before
    // it calls.
    std::memcpy(event->data.sysex, bytes, size_t(length));
    event->sysexSize = uint8_t(length);
}

void PluginNoteToMidiConverter::writeNoteExpression(int channel, int key, float value, uint8_t type) {
    PluginHostEvent* event = mAudioContext != nullptr ? mAudioContext->addInputEvent() : nullptr;
    if (event == nullptr)
        return;
    std::memset(event, 0, sizeof *event);
    event->kind = PluginHostEvent::NOTE_EXPRESSION;
    // Note expressions stand at the start of the chunk: the cleared record leaves the sample
    // offset at 0, and the song position is taken there too.
    event->songPosition = mContext != nullptr ? double(mContext->getBeatTimeAt(0)) * 0x1p-32 : 0.0;
    event->data.note.channel = int16_t(channel);
    event->data.note.key = int16_t(key);
    event->data.note.value = value;
    event->data.note.expressionType = type;
}

// Sends nothing more until setPitchBendRange or clearSetupSent clears the flag. setModes leaves
// the flag alone, so a caller that switches to MPE must clear it to have the zone announced.
void PluginNoteToMidiConverter::sendSetup() {
    if (mSetupSent)
        return;
    if (mMpe) {
        auto const r = uint8_t(std::clamp(mPitchBendRange, 0, 127));
        // Controllers 100 and 101 select a registered parameter and 6 and 38 then set its value,
        // so the order within each group of four matters. Parameter 6 on channel 0 declares 15
        // member channels; parameter 0 sets the bend range, on channel 0 and on channel 1.
        uint8_t const zone[][3] = {{0xB0, 100, 6}, {0xB0, 101, 0}, {0xB0, 6, 15}, {0xB0, 38, 0},
                                   {0xB0, 100, 0}, {0xB0, 101, 0}, {0xB0, 6, r},  {0xB0, 38, 0},
                                   {0xB1, 100, 0}, {0xB1, 101, 0}, {0xB1, 6, r},  {0xB1, 38, 0}};
        for (auto const& m : zone)
            writeMidi(0, m[0], m[1], m[2]);
    }
    mSetupSent = true;
}

// One member channel's expressions, each only when its MIDI value changed (a value compared counts as
// sent, also when the event area is full).
void PluginNoteToMidiConverter::sendMpeChannel(int channel, int offset, bool advance, int frames) {
    MpeChannel& c = mMpeChannels[size_t(channel)];
    if (advance) {
        c.pitch.processSkip(0, frames);
        c.pan.processSkip(0, frames);
        c.timbre.processSkip(0, frames);
        c.pressure.processSkip(0, frames);
    }
    auto const ch = uint8_t(channel);
    float const p = c.pitch.getCurrentOutputValue();
    // This finer value, taken before the division by the range, decides whether to send, so two
    // different pitches may send the same bend: with range 48, both 8 and 16 divide to 0.
    int const k = p >= 0 ? roundHalfAway(double(p) * 8191.0) : roundHalfAway(double(p) * 8192.0);
    if (k != c.lastPitch) {
        c.lastPitch = k;
        int const w = pitchBend(p, mPitchBendRange);
        // Low seven bits first, then the high seven. Adding 8192 does not alter the low seven, so
        // only the second byte needs it; no bend gives 0 and 64.
        writeMidi(offset, uint8_t(0xE0 | ch), uint8_t(w & 0x7F), uint8_t(((w + 8192) >> 7) & 0x7F));
    }
    int const pan = bipolar7Bit(c.pan.getCurrentOutputValue());
    if (pan != c.lastPan) {
        c.lastPan = pan;
        writeMidi(offset, uint8_t(0xB0 | ch), 10, uint8_t(pan));
    }
    int const timbre = bipolar7Bit(c.timbre.getCurrentOutputValue());
    if (timbre != c.lastTimbre) {
        c.lastTimbre = timbre;
        writeMidi(offset, uint8_t(0xB0 | ch), 74, uint8_t(timbre));
    }
    int const pressure = pressure7Bit(c.pressure.getCurrentOutputValue());
    if (pressure != c.lastPressure) {
        c.lastPressure = pressure;
        // Channel pressure has a single data byte; the last one is filler.
        writeMidi(offset, uint8_t(0xD0 | ch), uint8_t(pressure), 0);
    }
}

// Runs before the chunk's own events are read, so it works on values and held keys left by earlier
// chunks.
void PluginNoteToMidiConverter::sendExpressionUpdates(unsigned frames) {
    if (mMpe) {
        for (int c = 0; c < CHANNELS; ++c)
            if (mChannels[size_t(c)].carriesMpeNote())
                sendMpeChannel(c, 0, true, int(frames));
        return;
    }
    for (int c = 0; c < CHANNELS; ++c) {
        std::bitset<KEYS> const& keys = mChannels[size_t(c)].keys;
        if (keys.none())
            continue;
        for (int key = 0; key < KEYS; ++key) {
            if (!keys.test(size_t(key)))
                continue;
            if (mNoteExpressions) {
                for (int e = 0; e < EXPRESSIONS; ++e) {
                    float const v = mTables->noteExpression[size_t(c)][size_t(e)][size_t(key)];
                    float& sent = mTables->noteExpressionSent[size_t(c)][size_t(e)][size_t(key)];
                    if (!(v == sent)) {
                        sent = v;
                        writeNoteExpression(c, key, v, NOTE_EXPRESSION_TYPES[e]);
                    }
                }
            } else {
                Expression& x = mTables->pressure[size_t(c)][size_t(key)];
                // Compared after conversion to 7 bits, so tiny changes send nothing: 0.5 and 0.501
                // both give 64.
                int const v = pressure7Bit(x.queued);
                if (v != x.lastSent) {
                    x.lastSent = v;
                    writeMidi(0, uint8_t(0xA0 | c), uint8_t(key), uint8_t(v));
                }
            }
        }
    }
}

// Key and source channel together identify a note, so the same key from two channels stays two
// notes. The search skips channel 0, the zone's master channel.
int PluginNoteToMidiConverter::memberChannelCarrying(int key, int sourceChannel) const {
    for (int c = 1; c < CHANNELS; ++c)
        if (mChannels[size_t(c)].mpeKey == key && mChannels[size_t(c)].mpeSourceChannel == sourceChannel)
            return c;
    return -1;
}

// Prefers the channel that already carries this note, then the note's own channel if it is a free
// member, then the lowest free one. Key 60 from channel 0 takes channel 1 when that is free, as 0
// is no member.
int PluginNoteToMidiConverter::memberChannelFor(int key, int sourceChannel, int ownChannel) {
    int chosen = memberChannelCarrying(key, sourceChannel);
    if (chosen < 0 && ownChannel >= 1 && ownChannel < CHANNELS && !mChannels[size_t(ownChannel)].carriesMpeNote())
        chosen = ownChannel;
    for (int c = 1; chosen < 0 && c < CHANNELS; ++c)
        if (!mChannels[size_t(c)].carriesMpeNote())
            chosen = c;
    // With all 15 members taken, the note goes out on its own channel and nothing is recorded, so
    // the notes already carried keep their entries.
    if (chosen < 0)
        return ownChannel;
    mChannels[size_t(chosen)].mpeKey = uint8_t(key);
    mChannels[size_t(chosen)].mpeSourceChannel = uint8_t(sourceChannel);
    return chosen;
}

void PluginNoteToMidiConverter::flushRing() {
    while (mRead != mWrite) {
        engine::NoteEvent const& note = mRing[size_t(mRead)];
        mRead = (mRead + 1) % RING_SIZE;
        // Times carry eight fractional bits: 1280 >> 8 is sample 5.
        int const m = int(note.time >> 8);
        int const ch = note.channel & 0x0F;
        auto const key = uint8_t(note.key & 0x7F);
        ChannelRecord& record = mChannels[size_t(ch)];
        if (note.type == engine::NoteEvent::NOTE_ON) {
            // A key still held is released first, so that the plug-in does not get a second
            // note-on for it without a note-off.
            if (record.keys.test(key))
                writeMidi(m, uint8_t(0x80 | ch), key, 0);
            record.keys.set(key);
            // The member channel's expressions, advanced to the note's offset, go out ahead of the
            // note-on so that the note starts with them.
            if (mMpe && record.carriesMpeNote())
                sendMpeChannel(ch, m, true, m);
            writeMidi(m, uint8_t(0x90 | ch), key, uint8_t(midiVelocity(note.transition.value)));
        } else {
            // Only note-ons and note-offs enter the ring, so this is a note-off; a release
            // velocity of 0 goes out as 1.
            record.keys.reset(key);
            writeMidi(m, uint8_t(0x80 | ch), key, uint8_t(midiVelocity(note.transition.value)));
        }
    }
}

void PluginNoteToMidiConverter::convertChannel(int c, engine::EventOutport const* source, bool filterByChannel) {
    auto const* buffer = static_cast<engine::EventBuffer<engine::NoteEvent> const*>(source->getEventBuffer());
    if (buffer == nullptr)
        return;
    // Time of the note queued last. Only a later event flushes the ring, so an expression that
    // follows a note-on at the same sample is queued before that note is written.
    int waitingAt = -1;
    for (unsigned i = 0; i < buffer->getCount(); ++i) {
        engine::NoteEvent const& event = *buffer->getEvent(i);
        if (filterByChannel && event.channel != c)
            continue;
        int const t = std::max(0, int(event.time >> 8));
        if (mRead != mWrite && t > waitingAt)
            flushRing();
        int const key = event.key & 0x7F;
        switch (event.type) {
        case engine::NoteEvent::NOTE_ON:
        case engine::NoteEvent::NOTE_OFF: {
            int channel = c;
            if (mMpe) {
                if (event.type == engine::NoteEvent::NOTE_ON) {
                    channel = memberChannelFor(key, event.channel, event.channel);
                } else {
                    int const carrier = memberChannelCarrying(key, event.channel);
                    if (carrier >= 0) {
                        mMpeChannels[size_t(carrier)].reset();
                        // The member channel is free at once, although the note-off still waits. A
                        // new note may take it, because the ring writes the note-off first.
                        mChannels[size_t(carrier)].mpeKey = mChannels[size_t(carrier)].mpeSourceChannel = 255;
                        channel = carrier;
                    } else {
                        channel = event.channel & 0x0F;
                    }
                }
            } else if (!mNoteExpressions && event.type == engine::NoteEvent::NOTE_OFF) {
                mTables->pressure[size_t(c)][size_t(key)] = Expression{};
            } else if (mNoteExpressions && event.type == engine::NoteEvent::NOTE_OFF) {
                for (int e = 0; e < EXPRESSIONS; ++e) {
                    // Back to neutral, with the sent value unknown, so that the next note on this
                    // key inherits nothing and sends all five.
                    mTables->noteExpression[size_t(c)][size_t(e)][size_t(key)] = e == 1 ? 1.0f : 0.0f;
                    mTables->noteExpressionSent[size_t(c)][size_t(e)][size_t(key)] = NAN;
                }
            }
            // One slot stays empty to tell a full ring from an empty one: with mRead 0 and mWrite
            // 255, next is 0 and the ring is full.
            int const next = (mWrite + 1) % RING_SIZE;
            if (next == mRead) {
                // 255 notes wait already: this one is dropped and counted, none is overwritten.
                ++mDroppedNotes;
                break;
            }
            engine::NoteEvent& queued = mRing[size_t(mWrite)];
            queued = event;
            queued.time = t << 8;
            // The queued copy holds the output channel, which in MPE may differ from the event's
            // source channel.
            queued.channel = channel;
            queued.key = key;
            mWrite = next;
            waitingAt = t;
            break;
        }
        case engine::NoteEvent::TRANSPOSE:
        case engine::NoteEvent::AMPLITUDE:
        case engine::NoteEvent::PAN:
        case engine::NoteEvent::TIMBRE:
        case engine::NoteEvent::PRESSURE: {
            float const value = event.transition.value;
            int const length = event.transition.transitionTimeInSamples;
            if (mMpe) {
                int carrier = memberChannelCarrying(key, event.channel);
                // Without a carrier the value goes to channel 0, which memberChannelFor never
                // assigns, so it cannot disturb a note on a member channel.
                MpeChannel& target = mMpeChannels[size_t(carrier < 0 ? 0 : carrier)];
                switch (event.type) {
                case engine::NoteEvent::TRANSPOSE:
                    target.pitch.queueValue(t, value, length);
                    break;
                case engine::NoteEvent::PAN:
                    target.pan.queueValue(t, value, length);
                    break;
                case engine::NoteEvent::TIMBRE:
                    target.timbre.queueValue(t, value, length);
                    break;
                case engine::NoteEvent::PRESSURE:
                    target.pressure.queueValue(t, value, length);
                    break;
                default:
                    break; // volume has no MPE form
                }
            } else if (mNoteExpressions) {
                // Only the last value of a chunk survives; the next chunk sends it if the key is
                // still held.
                mTables->noteExpression[size_t(c)][size_t(expressionIndex(event.type))][size_t(key)] = value;
            } else if (event.type == engine::NoteEvent::PRESSURE) {
                mTables->pressure[size_t(c)][size_t(key)].queued = value;
            }
            break;
        }
        case engine::NoteEvent::WRAPPED_MIDI: {
            // The bytes are packed from the lowest up: 0x403C95 on channel 2 becomes status 0x92
            // with data 0x3C and 0x40. Statuses from 0xF0 up hold no channel and stay as they are.
            auto status = uint8_t(event.midi & 0xFF);
            if (status < 0xF0)
                status = uint8_t((status & 0xF0) | c);
            // Written directly, hence ahead of notes still waiting for the same sample.
            writeMidi(t, status, uint8_t((event.midi >> 8) & 0x7F), uint8_t((event.midi >> 16) & 0x7F));
            break;
        }
        case engine::NoteEvent::SYSEX:
            // For this type the midi field holds the byte count; an empty or overlong message is
            // left out whole, not cut.
            if (event.midi > 0 && event.midi <= PluginHostEvent::MAX_SYSEX_BYTES)
                writeSysex(t, event.reserved, event.midi);
            break;
        default:
            break;
        }
    }
    // Leaves the ring empty for the next channel, whose waitingAt starts again at -1.
    flushRing();
}

void PluginNoteToMidiConverter::convert(engine::Context const* context) {
    mContext = context;
    sendSetup();
    sendExpressionUpdates(context != nullptr ? context->getLen() : 0);
    for (int c = 0; c < CHANNELS; ++c) {
        engine::EventOutport const* source = nullptr;
        bool filter = false;
        if (mDestination != nullptr) {
            // Note-offs for keys held through the old route may not arrive through the new one, so
            // these keys are released at sample 0.
            if (mDestination->hasRoutingForChannelChanged(c)) {
                ChannelRecord& record = mChannels[size_t(c)];
                for (int key = 0; key < KEYS; ++key)
                    if (record.keys.test(size_t(key)))
                        writeMidi(0, uint8_t(0x80 | c), uint8_t(key), 64);
                record.keys.reset();
            }
            source = mDestination->getEventsForChannel(c);
        }
        // A channel without a route of its own reads the common note input, which has to be
        // filtered by channel.
        if (source == nullptr) {
            source = mNoteInput;
            filter = true;
        }
        if (source != nullptr)
            convertChannel(c, source, filter);
    }
    // Cleared only after all 16 channels have been checked for a change.
    if (mDestination != nullptr)
        mDestination->resetChannelChangeMask();
    mContext = nullptr;
}

} // namespace mvr::core
