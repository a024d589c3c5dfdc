// MIDI to note events with 20 ms expression ramps, the channel note modifier, and the MIDI control
// listener with its learning mode.
#include "src/main/cpp/core/ChannelNoteModifier.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/MidiControlListener.h"
#include "src/main/cpp/core/MidiToNoteConverter.h"
#include "src/main/cpp/core/NoteStates.h"
#include "src/main/cpp/port/EventOutport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using engine::MidiEvent;
using engine::NoteEvent;

constexpr engine::PortType NOTE_PORT = 12;

// Packs the status into the lowest byte, then the two data bytes, with kind on top: midiWord(0xE0,
// 0x7F, 0x3F, 1) is 0x013F7FE0. A kind of 0 is a plain MIDI message; the tests use 1 for channel
// transpose, 4 for timbre and 5 for pressure.
int32_t midiWord(unsigned status, unsigned d1, unsigned d2, unsigned kind = 0) {
    return int32_t(status | d1 << 8 | d2 << 16 | kind << 24);
}

// Event times carry eight fractional bits below the sample number, so sample 5 is time 1280.
// Transition lengths are in whole samples, without that shift.
MidiEvent midi(int sample, unsigned status, unsigned d1, unsigned d2, unsigned kind = 0) {
    return MidiEvent{sample << 8, midiWord(status, d1, d2, kind)};
}

// Returns copies, so a list taken earlier does not grow with the outport and must be fetched again
// after more events are sent. The cast relies on the outport having been made with NOTE_PORT.
std::vector<NoteEvent> eventsOf(engine::EventOutport const& outport) {
    auto const* buffer = static_cast<engine::EventBuffer<NoteEvent> const*>(outport.getEventBuffer());
    std::vector<NoteEvent> events;
    for (unsigned i = 0; i < buffer->getCount(); ++i)
        events.push_back(*buffer->getEvent(i));
    return events;
}

// Drives one converter through chunks of 512 samples at 48 kHz, where a 20 ms ramp lasts 960
// samples and so ends in a later chunk. A chunk is begin(), then its events, then end(). The
// output has to be read before the next begin(), because a chunk's events are not kept into the
// next one.
class MidiToNote : public ::testing::Test {
protected:
    MidiToNote() : outport(NOTE_PORT, 1024) {
        context.setSampleRate(48000);
        context.setLen(512);
        converter = std::make_unique<engine::MidiToNoteConverter>();
    }
    void begin() { converter->beforeProcess(&context, outport); }
    void end() { converter->afterProcess(&context, outport); }
    void send(MidiEvent const& event) { converter->processMidiEvent(outport, event); }

    engine::Context context;
    engine::EventOutport outport;
    std::unique_ptr<engine::MidiToNoteConverter> converter;
};

TEST_F(MidiToNote, VelocitiesAndRepeatedNoteOns) {
    EXPECT_EQ(engine::NoteStates::mapVelocity(127), 1.0f);
    EXPECT_EQ(engine::NoteStates::mapVelocity(1), 0.0f);
    EXPECT_EQ(engine::NoteStates::mapVelocity(0), 0.0f);
    // Velocities 1 to 127 map to (v - 1) / 126, so 64 gives 63 / 126 = 0.5. Velocity 0 also gives
    // 0 instead of going negative.
    EXPECT_FLOAT_EQ(engine::NoteStates::mapVelocity(64), 63.0f / 126.0f);
    begin();
    send(midi(0, 0x92, 60, 127));
    // The key is still held, so the second note-on first ends the old note and then starts a new
    // one, both at sample 1. Velocity 1 maps to 0, which is still a real note-on.
    send(midi(1, 0x92, 60, 1));
    send(midi(2, 0x92, 60, 0));  // note on with velocity 0 ends the note with velocity 0
    send(midi(3, 0x82, 60, 64)); // not held any more: nothing
    std::vector<NoteEvent> const events = eventsOf(outport);
    ASSERT_EQ(events.size(), 4u);
    struct Expected {
        int32_t type;
        float value;
        int time;
    } const expected[] = {{NoteEvent::NOTE_ON, 1, 0},
                          {NoteEvent::NOTE_OFF, 0, 1},
                          {NoteEvent::NOTE_ON, 0, 1},
                          {NoteEvent::NOTE_OFF, 0, 2}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].type, expected[i].type) << i;
        EXPECT_EQ(events[i].transition.value, expected[i].value) << i;
        EXPECT_EQ(events[i].time, expected[i].time << 8) << i;
        EXPECT_EQ(events[i].channel, 2) << i;
        EXPECT_EQ(events[i].key, 60) << i;
        EXPECT_EQ(events[i].transition.transitionTimeInSamples, 0) << i;
    }
    EXPECT_FALSE(converter->isHeld(2, 60));
    end();
}

TEST_F(MidiToNote, ChannelTransposeReachesHeldKeysAndLaterNotes) {
    begin();
    send(midi(0, 0x90, 64, 100));
    send(midi(0, 0x90, 60, 100));
    send(midi(5, 0xE0, 8191 & 0x7F, 8191 >> 7, 1)); // channel transpose, largest positive
    // The 14 bits are read as a signed number in steps of 1/128: 8191 / 128 = 63.9921875, while
    // the next code, 8192, wraps to -8192 / 128 = -64.
    EXPECT_EQ(converter->getChannelTranspose(0), 63.9921875f);
    send(midi(6, 0xE0, 8192 & 0x7F, 8192 >> 7, 1));
    EXPECT_EQ(converter->getChannelTranspose(0), -64.0f);
    std::vector<NoteEvent> events = eventsOf(outport);
    // Two note-ons, then one transpose for each of the two held keys per update: 2 + 2 * 2 = 6.
    // Key 64 was pressed first, yet key 60 comes first.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[2].type, NoteEvent::TRANSPOSE);
    EXPECT_EQ(events[2].key, 60) << "ascending key order";
    EXPECT_EQ(events[3].key, 64);
    EXPECT_EQ(events[2].transition.value, 63.9921875f);
    // The change on a held key is a 20 ms ramp: 0.020 * 48000 = 960 samples.
    EXPECT_EQ(events[2].transition.transitionTimeInSamples, 960);

    // A new note starts with the channel's transpose, immediately.
    send(midi(7, 0x90, 67, 100));
    events = eventsOf(outport);
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[6].type, NoteEvent::NOTE_ON);
    EXPECT_EQ(events[7].type, NoteEvent::TRANSPOSE);
    EXPECT_EQ(events[7].transition.value, -64.0f);
    EXPECT_EQ(events[7].transition.transitionTimeInSamples, 0);
    end();
}

// A ramp gives two events: one at its start with the target and the length, and one when it is
// over with the same value and a length of 0. The second must be remembered across chunks, here
// with a whole empty chunk between them.
TEST_F(MidiToNote, ExpressionRampEndArrivesAfterTwentyMilliseconds) {
    std::vector<std::vector<NoteEvent>> chunks;
    for (int chunk = 0; chunk < 3; ++chunk) {
        begin();
        if (chunk == 0) {
            send(midi(0, 0x91, 60, 100));
            send(midi(100, 0xB1, 0, 96, 4)); // channel timbre 0x3000: 0.5
        }
        end();
        chunks.push_back(eventsOf(outport));
    }
    ASSERT_EQ(chunks[0].size(), 2u);
    EXPECT_EQ(chunks[0][1].type, NoteEvent::TIMBRE);
    EXPECT_EQ(chunks[0][1].time, 100 << 8);
    EXPECT_EQ(chunks[0][1].transition.value, 0.5f);
    EXPECT_EQ(chunks[0][1].transition.transitionTimeInSamples, 960);
    EXPECT_TRUE(chunks[1].empty());
    ASSERT_EQ(chunks[2].size(), 1u);
    EXPECT_EQ(chunks[2][0].type, NoteEvent::TIMBRE);
    // The ramp starts at sample 100 and ends at 100 + 960 = 1060. Two chunks of 512 have passed by
    // then, so it lands at 1060 - 1024 = 36 of the third.
    EXPECT_EQ(chunks[2][0].time, 36 << 8);
    EXPECT_EQ(chunks[2][0].transition.value, 0.5f);
    EXPECT_EQ(chunks[2][0].transition.transitionTimeInSamples, 0);
    EXPECT_EQ(chunks[2][0].channel, 1);
    EXPECT_EQ(chunks[2][0].key, 60);
}

TEST_F(MidiToNote, ANewerUpdatePurgesThePendingRampEnd) {
    std::vector<NoteEvent> ends;
    for (int chunk = 0; chunk < 4; ++chunk) {
        begin();
        if (chunk == 0) {
            send(midi(0, 0x90, 60, 100));
            send(midi(100, 0xD0, 0, 0, 5) /* channel pressure 0 */);
            // The first update's ramp would end at sample 1060 and this one's at 1160. The older
            // end has to go, or it would set the pressure back to 0 while the newer ramp is still
            // running.
            send(midi(200, 0xD0, 0x7F, 0x7F, 5)); // 16383: 1.0
        }
        end();
        // The first chunk holds the note-on and the ramp starts, so ramp ends are collected from
        // the later chunks.
        if (chunk > 0)
            for (NoteEvent const& e : eventsOf(outport))
                ends.push_back(e);
    }
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].type, NoteEvent::PRESSURE);
    // 200 + 960 - 1024 = 136, within the third chunk.
    EXPECT_EQ(ends[0].time, (200 + 960 - 1024) << 8);
    EXPECT_NEAR(ends[0].transition.value, 1.0f, 1e-6);
}

TEST_F(MidiToNote, DenseExpressionStreamsKeepOneRampEndPerKeyAndKind) {
    // Pressure for 100 held keys at every sample: far more pending ramp ends than a 256-entry ring holds.
    begin();
    for (unsigned key = 0; key < 100; ++key)
        converter->processNoteOn(outport, 0, 0, key, 1.0f);
    std::map<int, float> lastValue;
    for (int sample = 0; sample < 512; ++sample) {
        // The 512 updates go round the 100 keys, so keys 0 to 11 get six each and the others five.
        // With the 100 note-ons that makes 612 events, within the outport's 1,024.
        unsigned const key = unsigned(sample) % 100;
        float const value = float(sample) / 512.0f;
        converter->processNotePressure(outport, sample << 8, 0, key, value);
        lastValue[int(key)] = value;
    }
    end();
    std::map<int, int> rampEnds;
    // The last update of each key falls in samples 412 to 511, so the ramp ends come at 1372 to
    // 1471, all in the second of these chunks. The chunks around it would show an end that came
    // too early or was left over.
    for (int chunk = 0; chunk < 3; ++chunk) {
        begin();
        end();
        for (NoteEvent const& e : eventsOf(outport)) {
            ASSERT_EQ(e.type, NoteEvent::PRESSURE);
            ASSERT_EQ(e.transition.transitionTimeInSamples, 0);
            // An end must carry the key's latest value, not that of an update it replaced.
            EXPECT_EQ(e.transition.value, lastValue[e.key]) << "key " << e.key;
            ++rampEnds[e.key];
        }
    }
    EXPECT_EQ(rampEnds.size(), 100u);
    for (auto const& [key, count] : rampEnds)
        EXPECT_EQ(count, 1) << "key " << key;
}

TEST_F(MidiToNote, OtherMessagesAreWrappedAndPolyPressureReachesHeldKeys) {
    begin();
    send(midi(0, 0xB3, 7, 100));  // control change: wrapped
    send(midi(1, 0xF8, 0, 0));    // clock: nothing
    send(midi(2, 0xA3, 60, 127)); // poly pressure for a key that is not held: nothing
    send(midi(3, 0x93, 60, 90));
    send(midi(4, 0xA3, 60, 127));
    std::vector<NoteEvent> const events = eventsOf(outport);
    // The three are the wrapped control change, the note-on and the pressure. The same poly
    // pressure message counts at sample 4 but not at sample 2, since the key was pressed in
    // between.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, NoteEvent::WRAPPED_MIDI);
    EXPECT_EQ(events[0].channel, 3);
    EXPECT_EQ(events[0].key, 0);
    EXPECT_EQ(events[0].midi, midiWord(0xB3, 7, 100));
    EXPECT_EQ(events[2].type, NoteEvent::PRESSURE);
    EXPECT_FLOAT_EQ(events[2].transition.value, 1.0f);
    end();
    // Keys run from 0 to 127, so 128 is the first one refused.
    EXPECT_THROW(converter->processNoteOn(outport, 0, 0, 128, 1.0f), std::out_of_range);
}

// --- ChannelNoteModifier ---

NoteEvent note(int32_t type, int channel, int key, float value = 1.0f) {
    NoteEvent e;
    e.type = type;
    e.channel = channel;
    e.key = key;
    e.transition.value = value;
    return e;
}

// The time is taken already shifted, unlike in midi(), so callers write 5 << 8. The channel is
// stored twice, in its own field and in the status byte, and a channel override has to change
// both.
NoteEvent wrapped(int time, unsigned status, unsigned d1, unsigned d2) {
    NoteEvent e;
    e.time = time;
    e.type = NoteEvent::WRAPPED_MIDI;
    e.channel = int(status & 15);
    e.midi = midiWord(status, d1, d2);
    return e;
}

TEST(ChannelNoteModifier, PitchBendBecomesTransposeOfHeldKeys) {
    engine::EventOutport outport(NOTE_PORT, 64);
    engine::ChannelNoteModifier modifier;
    // Pitch bend conversion is on, with a range of 2 semitones down and 12 up. The two -1 values
    // leave the channel filter and the channel override off.
    engine::ChannelNoteModifierSettings settings(true, -2, 12, -1, -1);
    modifier.beforeProcess(settings, outport);
    modifier.processNoteEvent(settings, outport, note(NoteEvent::NOTE_ON, 0, 60));
    modifier.processNoteEvent(settings, outport, note(NoteEvent::NOTE_ON, 0, 48));
    modifier.processNoteEvent(settings, outport, wrapped(5 << 8, 0xE0, 0, 0x40));    // centre
    modifier.processNoteEvent(settings, outport, wrapped(6 << 8, 0xE0, 0, 0));       // full down
    modifier.processNoteEvent(settings, outport, wrapped(7 << 8, 0xE0, 0x7F, 0x7F)); // full up
    std::vector<NoteEvent> const events = eventsOf(outport);
    // Two note-ons and three bends for two held keys: 2 + 3 * 2 = 8. Each bend writes key 48
    // before key 60, although 60 was pressed first.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[2].type, NoteEvent::TRANSPOSE);
    EXPECT_EQ(events[2].key, 48);
    EXPECT_EQ(events[2].transition.value, 0.0f);
    EXPECT_EQ(events[3].key, 60);
    EXPECT_EQ(events[4].transition.value, -2.0f);
    EXPECT_EQ(events[4].time, 6 << 8);
    // Full up is 16383, which is 8191 steps above the centre at 8192, so the bend stops just short
    // of 12: 12 * 8191 / 8192 is about 11.9985. Full down is 8192 steps and reaches -2 exactly.
    EXPECT_NEAR(events[6].transition.value, 12.0f * 8191 / 8192, 1e-5);
    for (NoteEvent const& e : events)
        EXPECT_NE(e.type, NoteEvent::WRAPPED_MIDI) << "the pitch bend itself is not passed on";

    // A note starting while bent gets the transpose at once.
    engine::EventBuffer<NoteEvent>* buffer = static_cast<engine::EventBuffer<NoteEvent>*>(outport.getEventBuffer());
    // Clearing the buffer empties the output only. The modifier still has the bend, which the new
    // note must pick up.
    buffer->clear();
    modifier.processNoteEvent(settings, outport, note(NoteEvent::NOTE_ON, 0, 72));
    ASSERT_EQ(buffer->getCount(), 2);
    EXPECT_EQ(buffer->getEvent(1)->type, NoteEvent::TRANSPOSE);
    EXPECT_EQ(buffer->getEvent(1)->key, 72);
    // A negative bend is scaled by the downward range alone: half of -2 is -1, whatever the upward
    // range is.
    EXPECT_EQ(engine::ChannelNoteModifier::computeTransposeValue(-0.5f, settings), -1.0f);
}

TEST(ChannelNoteModifier, FiltersOverridesAndEndsHeldNotesWhenChannelsChange) {
    engine::EventOutport outport(NOTE_PORT, 64);
    engine::ChannelNoteModifier modifier;
    // Conversion is off, input is taken from channel 3 alone, and the output goes to channel 9.
    engine::ChannelNoteModifierSettings settings(false, -2, 2, 3, 9);
    modifier.beforeProcess(settings, outport);
    modifier.processNoteEvent(settings, outport, note(NoteEvent::NOTE_ON, 2, 60)); // filtered out
    modifier.processNoteEvent(settings, outport, note(NoteEvent::NOTE_ON, 3, 61));
    modifier.processNoteEvent(settings, outport, wrapped(0, 0xB3, 1, 2));
    modifier.processNoteEvent(settings, outport, wrapped(0, 0xE3, 0, 0)); // passed on: no conversion
    std::vector<NoteEvent> events = eventsOf(outport);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].channel, 9);
    EXPECT_EQ(events[1].midi, midiWord(0xB9, 1, 2));
    EXPECT_EQ(events[2].midi & 0xFF, 0xE9);
    // Held notes are tracked under the channel they were sent on, 9, not the one they came in on.
    EXPECT_TRUE(modifier.isHeld(9, 61));

    static_cast<engine::EventBuffer<NoteEvent>*>(outport.getEventBuffer())->clear();
    settings.overrideNoteChannel = 4;
    // A note already sounding on channel 9 would miss its note-off once the output moves to
    // channel 4. The next beforeProcess() therefore ends the held notes on their old channel at
    // time 0 and then resets this flag.
    settings.noteChannelsChanged = true;
    modifier.beforeProcess(settings, outport);
    events = eventsOf(outport);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NoteEvent::NOTE_OFF);
    EXPECT_EQ(events[0].channel, 9);
    EXPECT_EQ(events[0].key, 61);
    EXPECT_EQ(events[0].time, 0);
    EXPECT_EQ(events[0].transition.value, 0.5f);
    EXPECT_FALSE(settings.noteChannelsChanged);
    EXPECT_FALSE(modifier.isHeld(9, 61));
}

// --- MidiControlListener ---

TEST(MidiControlListener, NrpnDataEntryAndIncrement) {
    engine::MidiControlListener listener;
    // The parameter number is 128 * MSB + LSB, here 128 * 1 + 1.
    listener.setControllerNRPN(129); // MSB 1, LSB 1
    EXPECT_EQ(listener.getController(), 129);
    // Controllers 99 and 98 select the parameter's MSB and LSB. Selecting changes no value, so
    // process() returns false until data entry arrives through 6, 38 or 96.
    EXPECT_FALSE(listener.process(midi(0, 0xB5, 99, 1)));
    EXPECT_FALSE(listener.process(midi(0, 0xB5, 98, 1)));
    EXPECT_TRUE(listener.process(midi(0, 0xB5, 38, 3)));
    EXPECT_EQ(listener.getValue(), 3);
    EXPECT_TRUE(listener.process(midi(0, 0xB5, 6, 64)));
    // Each data entry controller replaces its own half: 64 * 128 = 8192 from controller 6, and the
    // 3 from controller 38 stays.
    EXPECT_EQ(listener.getValue(), 8192 + 3);
    EXPECT_TRUE(listener.process(midi(0, 0xB5, 96, 1)));
    EXPECT_EQ(listener.getValue(), 8192 + 3 + 256);
    EXPECT_TRUE(listener.process(midi(0, 0xB5, 96, 127)));
    EXPECT_EQ(listener.getValue(), 16383) << "clamped";
    EXPECT_EQ(listener.maxValue(), 16383);
    EXPECT_FLOAT_EQ(listener.getNormalizedValue(), 1.0f);
    EXPECT_FALSE(listener.process(midi(0, 0xB6, 6, 1))) << "another channel's register is not selected";
    // The mask has one bit per channel, and with bit 6 alone set getChannel() reports 6. Channel 5
    // still has the parameter selected, but the mask rules it out.
    listener.setChannelMask(1u << 6);
    EXPECT_FALSE(listener.process(midi(0, 0xB5, 6, 1))) << "channel 5 is outside the mask";
    EXPECT_EQ(listener.getChannel(), 6);
}

TEST(MidiControlListener, LearnsControlChangesAndNrpns) {
    engine::MidiControlListener cc;
    cc.setLearnMode();
    EXPECT_FALSE(cc.process(midi(0, 0x93, 60, 100)));
    // Controller 6 carries the value of an RPN or NRPN, so learning it would bind the listener to
    // the wrong thing.
    EXPECT_FALSE(cc.process(midi(0, 0xB3, 6, 100))) << "data entry is not learned";
    // The message that is learned also counts as a value, hence true. It narrows the listener to
    // its own channel as well.
    EXPECT_TRUE(cc.process(midi(0, 0xB3, 7, 100)));
    EXPECT_EQ(cc.getMode(), engine::MidiControlListener::CONTROL_CHANGE);
    EXPECT_EQ(cc.getController(), 7);
    EXPECT_EQ(cc.getChannelMask(), 1u << 3);
    EXPECT_EQ(cc.getChannel(), 3);
    EXPECT_FALSE(cc.process(midi(0, 0xB4, 7, 50))) << "that channel only";
    EXPECT_TRUE(cc.process(midi(0, 0xB3, 7, 50)));
    EXPECT_EQ(cc.getValue(), 50);
    EXPECT_FLOAT_EQ(cc.getNormalizedValue(), 50.0f / 127);

    engine::MidiControlListener nrpn;
    nrpn.setLearnMode();
    EXPECT_FALSE(nrpn.process(midi(0, 0xB1, 99, 2)));
    // The second half completes the parameter number, 2 * 128 + 5 = 261, and ends learning. The
    // result is false nevertheless, because no value has come yet.
    EXPECT_FALSE(nrpn.process(midi(0, 0xB1, 98, 5)));
    EXPECT_EQ(nrpn.getMode(), engine::MidiControlListener::NRPN);
    EXPECT_EQ(nrpn.getController(), 2 * 128 + 5);
    EXPECT_EQ(nrpn.getChannelMask(), 1u << 1);
}

TEST(MidiControlListener, KeysNormalisedValuesAndFourteenBitHalves) {
    engine::MidiControlListener key;
    // Keys are kept to seven bits: 188 & 127 = 60.
    key.setControllerKey(60 + 128);
    EXPECT_EQ(key.getController(), 60);
    EXPECT_TRUE(key.process(midi(0, 0x90, 60, 90)));
    EXPECT_EQ(key.getValue(), 90);
    EXPECT_TRUE(key.process(midi(0, 0x80, 60, 0)));
    EXPECT_EQ(key.getValue(), 0);
    EXPECT_FALSE(key.process(midi(0, 0x90, 61, 90)));

    engine::MidiControlListener keyOn;
    keyOn.setControllerKeyOn(60);
    EXPECT_TRUE(keyOn.process(midi(0, 0x90, 60, 90)));
    EXPECT_FALSE(keyOn.process(midi(0, 0x90, 60, 0)));
    EXPECT_EQ(keyOn.getValue(), 90) << "key-on mode ignores note offs";

    engine::MidiControlListener rpn;
    // The number is cut to 14 bits, so 0x7FFF becomes 0x3FFF.
    rpn.setControllerRPN(0x7FFF);
    EXPECT_EQ(rpn.getController(), 0x3FFF);
    rpn.setNormalizedValue(0.5f);
    // 0.5 * 16383 = 8191.5 is cut down to 8191. Above 1 the value is held at the maximum.
    EXPECT_EQ(rpn.getValue(), 8191);
    rpn.setNormalizedValue(2.0f);
    EXPECT_EQ(rpn.getValue(), 16383);
    // No selection has been received on this channel, so a data entry has no parameter to apply
    // to.
    EXPECT_FALSE(rpn.process(midi(0, 0xB0, 6, 1)));
    rpn.setUnmapped();
    EXPECT_FALSE(rpn.isMapped());
    engine::MidiControlListener none;
    none.setChannelMask(0);
    // An empty mask names no channel, and the result is then 0.
    EXPECT_EQ(none.getChannel(), 0);

    EXPECT_EQ(engine::setLSB(16383, 5), 0x3F80 | 5);
    EXPECT_EQ(engine::setMSB(16383, 1), 0x7F | 0x80);
    // A half of 0x7F stands for not set, so 16383 has neither half set. Zero is a real value:
    // setting the LSB to 0 makes it count as set, and 129 has an MSB of 1.
    EXPECT_FALSE(engine::isLSBSet(16383));
    EXPECT_FALSE(engine::isMSBSet(16383));
    EXPECT_TRUE(engine::isLSBSet(engine::setLSB(16383, 0)));
    EXPECT_TRUE(engine::isMSBSet(129));
}

} // namespace
