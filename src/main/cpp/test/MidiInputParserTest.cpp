/*
 * Feeds raw MIDI bytes to MidiInputParser in one or more reads and compares what it delivers with
 * expected lines of hex text. RecordingSink stands at the receiving end and turns each callback
 * into a line such as "90 3c 64", "rt f8" or "sysex f0 41 10 f7", so one vector comparison checks
 * content and order together. The parser keeps its state between calls, so reads belonging to one
 * stream must go to the same parser in order. The vectors are written by hand, while the long
 * random stream is checked against libasound's encoder and decoder.
 */
#include "src/main/cpp/midiserver/MidiInputParser.h"
#include "src/main/cpp/test/DenseMidiBytes.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using MidiSystem::MidiInputParser;

namespace {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;

// The status is in the low byte, the first data byte above it and the second above that: 0x643C90
// becomes "90 3c 64". Shifts bind tighter than &, so packed >> 8 & 0xFF first shifts and then
// masks.
std::string shortEvent(int32_t packed) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x %02x %02x", packed & 0xFF, packed >> 8 & 0xFF, packed >> 16 & 0xFF);
    return text;
}

// Each byte takes a space and two hex digits, which with the terminator fill the four characters
// of pair exactly.
std::string sysexText(Bytes const& bytes) {
    std::string text = "sysex";
    for (uint8_t byte : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, " %02x", byte);
        text += pair;
    }
    return text;
}

// Writes what the parser delivers, one line per message, with its time.
struct RecordingSink {
    void onShortMessage(int32_t message, int64_t time) { add(shortEvent(message), time); }
    // The bytes are turned into text during the call, so the record does not depend on the
    // parser's buffer afterwards.
    void onSysexMessage(uint8_t const* data, int32_t length, int64_t time) {
        add(sysexText(Bytes(data, data + length)), time);
    }
    void onRealtimeMessage(uint8_t byte, int64_t time) {
        char text[8];
        std::snprintf(text, sizeof text, "rt %02x", byte);
        add(text, time);
    }
    void add(std::string event, int64_t time) {
        events.push_back(std::move(event));
        times.push_back(time);
    }
    // Runs parallel to times: add() pushes to both, so one index gives a message and its time.
    Events events;
    std::vector<int64_t> times;
};

// One parser takes all the reads, so a message begun in one can end in the next. Read i gets time
// i + 1, but the times are dropped here and the events alone are compared.
Events parseInReads(std::vector<Bytes> const& reads) {
    MidiInputParser parser;
    RecordingSink sink;
    for (size_t i = 0; i < reads.size(); ++i)
        parser.parse(reads[i].data(), reads[i].size(), static_cast<int64_t>(i + 1), sink);
    return sink.events;
}

// The name becomes the suffix of the generated test's name, so it has to be unique and made of
// letters, digits or underscores.
struct ParserCase {
    char const* name;
    Bytes input;
    Events expected;
};

class MidiInputParserSplitTest : public ::testing::TestWithParam<ParserCase> {};

// A message may be cut anywhere between two reads: every cut gives the same messages.
TEST_P(MidiInputParserSplitTest, GivesTheSameMessagesWhereverTheReadsSplitTheBytes) {
    ParserCase const& c = GetParam();
    // Both ends are included, so a six-byte input is tried with seven cuts. Cut 0 gives an empty
    // first read and the last cut an empty second one, so the parser must also accept a length of
    // zero without losing its state.
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
        Bytes first(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(cut));
        Bytes second(c.input.begin() + static_cast<std::ptrdiff_t>(cut), c.input.end());
        EXPECT_EQ(parseInReads({first, second}), c.expected) << "cut after " << cut << " bytes";
    }
}

// Data bytes are masked to seven bits so that none of them can pass for a status byte. The result
// is two bytes longer than dataBytes: 1,022 gives 1,024.
Bytes longSysex(size_t dataBytes) {
    Bytes bytes{0xF0};
    for (size_t i = 0; i < dataBytes; ++i)
        bytes.push_back(static_cast<uint8_t>(i & 0x7F));
    bytes.push_back(0xF7);
    return bytes;
}

Bytes concat(Bytes a, Bytes const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two-byte messages are expected with a zero third byte, as in "c0 05 00". F9, FD, FE and FF
// produce nothing and leave running status alone, as does a clock tick, which is delivered at
// once, ahead of the message it interrupts. Stray data bytes before a status or after F7 are
// skipped without disturbing what follows.
INSTANTIATE_TEST_SUITE_P(
    Vectors, MidiInputParserSplitTest,
    ::testing::Values(ParserCase{"RunningStatusAroundAClockTick",
                                 {0x90, 0x3C, 0x64, 0xF8, 0x3C, 0x00},
                                 {"90 3c 64", "rt f8", "90 3c 00"}},
                      ParserCase{"ClockTickInsideANoteOn", {0x90, 0x3C, 0xF8, 0x64}, {"rt f8", "90 3c 64"}},
                      ParserCase{"ActiveSensingBetweenRunningStatusDataChangesNothing",
                                 {0x90, 0x3C, 0x64, 0x3E, 0xFE, 0x50},
                                 {"90 3c 64", "90 3e 50"}},
                      ParserCase{"TwoProgramChangesByRunningStatus", {0xC0, 0x05, 0x07}, {"c0 05 00", "c0 07 00"}},
                      ParserCase{"ChannelPressureByRunningStatus", {0xD2, 0x10, 0x11}, {"d2 10 00", "d2 11 00"}},
                      ParserCase{"TransportBytes", {0xFA, 0xFB, 0xFC, 0xF9, 0xFD, 0xFF}, {"rt fa", "rt fb", "rt fc"}},
                      ParserCase{"SystemExclusiveWithAClockInside",
                                 {0xF0, 0x41, 0xF8, 0x10, 0xF7, 0x80, 0x3C, 0x00},
                                 {"rt f8", "sysex f0 41 10 f7", "80 3c 00"}},
                      ParserCase{"SongPositionKeepsTheRunningStatus",
                                 {0x90, 0x3C, 0x64, 0xF2, 0x10, 0x02, 0x3E, 0x40},
                                 {"90 3c 64", "f2 10 02", "90 3e 40"}},
                      ParserCase{"DataBytesWithoutAStatusAreNoMessage",
                                 {0x3C, 0x64, 0xF0, 0x01, 0xF7, 0x05, 0x06, 0xB1, 0x07, 0x7F},
                                 {"sysex f0 01 f7", "b1 07 7f"}},
                      // 1,022 data bytes fill the buffer with F0 and F7; one more and the message is dropped whole.
                      ParserCase{"ASystemExclusiveThatFillsTheBuffer",
                                 concat(longSysex(1022), {0xC1, 0x02}),
                                 {sysexText(longSysex(1022)), "c1 02 00"}},
                      ParserCase{"ASystemExclusiveTooLongForTheBufferIsDropped",
                                 concat(longSysex(1023), {0xF0, 0x7E, 0xF7, 0xC1, 0x02}),
                                 {"sysex f0 7e f7", "c1 02 00"}}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(MidiInputParserTest, ASystemExclusiveOverThreeReadsArrivesWholeAtItsEnd) {
    MidiInputParser parser;
    RecordingSink sink;
    Bytes reads[3] = {{0xF0, 0x43, 0x10}, {0x4C, 0x00}, {0x00, 0x7E, 0xF7, 0xF8}};
    for (int i = 0; i < 3; ++i) {
        parser.parse(reads[i].data(), reads[i].size(), 100 + i, sink);
        // Nothing may be delivered before F7 has arrived, which is in the third read.
        if (i < 2) {
            EXPECT_TRUE(sink.events.empty()) << "after read " << i;
        }
    }
    EXPECT_EQ(sink.events, (Events{"sysex f0 43 10 4c 00 00 7e f7", "rt f8"}));
    // Every message carries the time of the read that completed it.
    EXPECT_EQ(sink.times, (std::vector<int64_t>{102, 102}));
}

TEST(MidiInputParserTest, ASongPositionAtTheEndOfAReadTakesItsDataFromTheNext) {
    // The cut falls once right after F2 and once after its first data byte. The closing 3E 40 has
    // no status of its own, so the note-on status from before the song position must survive the
    // read boundary too.
    for (Bytes first : {Bytes{0x90, 0x3C, 0x64, 0xF2}, Bytes{0x90, 0x3C, 0x64, 0xF2, 0x10}}) {
        Bytes rest = first.size() == 4 ? Bytes{0x10, 0x02, 0x3E, 0x40} : Bytes{0x02, 0x3E, 0x40};
        EXPECT_EQ(parseInReads({first, rest}), (Events{"90 3c 64", "f2 10 02", "90 3e 40"}));
    }
}

// The reference: libasound's own byte-to-event encoder, its events turned back into full messages by its
// decoder without running status.
Events referenceEvents(Bytes const& bytes) {
    snd_midi_event_t* encoder = nullptr;
    snd_midi_event_t* decoder = nullptr;
    EXPECT_EQ(snd_midi_event_new(256, &encoder), 0);
    EXPECT_EQ(snd_midi_event_new(256, &decoder), 0);
    // With running status off, each decoded message starts with its own status byte, which
    // shortEvent needs in the low byte.
    snd_midi_event_no_status(decoder, 1);
    Events events;
    for (uint8_t byte : bytes) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // The encoder returns 1 when this byte completes an event. Any other result means there is
        // nothing to decode yet.
        if (snd_midi_event_encode_byte(encoder, byte, &event) != 1)
            continue;
        unsigned char message[8];
        long count = snd_midi_event_decode(decoder, message, sizeof message, &event);
        if (count == 1) {
            char text[8];
            std::snprintf(text, sizeof text, "rt %02x", message[0]);
            events.push_back(text);
        } else if (count > 1) {
            // Two-byte messages get a zero in the third place, the same form the parser's short
            // messages have.
            int32_t packed = message[0] | message[1] << 8 | (count > 2 ? message[2] << 16 : 0);
            events.push_back(shortEvent(packed));
        }
    }
    snd_midi_event_free(encoder);
    snd_midi_event_free(decoder);
    return events;
}

TEST(MidiInputParserTest, AgreesWithLibasoundsEncoderOnAHundredThousandBytes) {
    Bytes bytes = midi_test::denseMidiBytes(100000, 1234);
    Events reference = referenceEvents(bytes);
    // Guards against a reference that is nearly empty, with which the comparison below would prove
    // little.
    ASSERT_GT(reference.size(), 40000u);

    // The fixed seed gives the same read sizes on each run, so a failing message index can be
    // reproduced.
    std::mt19937 random(99);
    MidiInputParser parser;
    RecordingSink sink;
    // In reads of varying size, as the device hands them over.
    for (size_t done = 0; done < bytes.size();) {
        // A read has 1 to 700 bytes, cut down to what is left, so the loop advances each time and
        // ends exactly at the last byte.
        size_t count = std::min<size_t>(1 + random() % 700, bytes.size() - done);
        parser.parse(bytes.data() + done, count, 0, sink);
        done += count;
    }
    // libasound reports a note-on of velocity 0 as such; so do we.
    ASSERT_EQ(sink.events.size(), reference.size());
    // The sizes are known to be equal here, so indexing both is valid. The loop stops at the first
    // difference, since one lost message would shift all that follow.
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ(sink.events[i], reference[i]) << "message " << i;
}

} // namespace
