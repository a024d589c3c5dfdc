/*
 * Pins down the event buffers: record sizes per port type, growth, copying, time scaling and the
 * byte layout of some records. Records lie one after another at a fixed stride, and appending
 * returns the new record's byte offset, or REFUSED once the buffer cannot grow further. Some tests
 * work through the typed EventBuffer, others through the untyped base that createEventBuffer()
 * returns for a port type.
 */
#include "src/main/include/engine/event/EventBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace engine;

TEST(EventBuffer, StridesByPortType) {
    struct Case {
        PortType type;
        uint16_t stride;
    };
    // Each pair is a port type and its record size in bytes. With 0x8000 set the low bits are read
    // differently: 12 alone gives 56 bytes, 0x8000 | 12 gives 16.
    Case const cases[] = {
        {8, 8},   {9, 8},   {10, 16}, {11, 8},  {12, 56}, {13, 8},           {14, 16}, {15, 24},
        {16, 48}, {17, 24}, {18, 16}, {19, 8},  {20, 40}, {21, 96},          {22, 96}, {23, 80},
        {24, 8},  {25, 8},  {26, 48}, {27, 16}, {28, 32}, {0x8000 | 12, 16},
    };
    for (Case const& c : cases) {
        std::unique_ptr<EventBufferBase> buffer(createEventBuffer(c.type, 64));
        ASSERT_NE(buffer, nullptr) << c.type;
        EXPECT_EQ(buffer->getRecordSize(), c.stride) << c.type;
        EXPECT_EQ(buffer->getCapacity(), 64);
        EXPECT_EQ(buffer->getCount(), 0);
        // The buffer object must start on a 64-byte boundary and its records on a 16-byte one.
        EXPECT_EQ(uintptr_t(buffer.get()) % 64, 0u);
        EXPECT_EQ(uintptr_t(buffer->getRecord(0)) % 16, 0u);
    }
    // The plain types run from 8 to 28; values outside them give null, not an empty buffer.
    for (PortType invalid : {0u, 7u, 29u, 30u, 0x4000u})
        EXPECT_EQ(createEventBuffer(invalid, 64), nullptr) << invalid;
}

TEST(EventBuffer, StorageStartsZeroed) {
    std::unique_ptr<EventBufferBase> buffer(createEventBuffer(12, 4));
    auto const* bytes = static_cast<unsigned char const*>(buffer->getRecord(0));
    // Four records of 56 bytes, read as raw bytes so that padding counts too.
    for (size_t i = 0; i < 4 * 56; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(EventBuffer, AppendingPastCapacityDoublesAndKeepsRecords) {
    EventBuffer<NoteEvent> buffer(64);
    for (int i = 0; i < 64; ++i) {
        NoteEvent note;
        note.time = i << 8;
        note.key = i;
        EXPECT_EQ(buffer.addEvent(note), i * 56);
    }
    NoteEvent last;
    last.key = 99;
    // The 65th record finds the buffer full: capacity goes from 64 to 128, and the record lands at
    // byte 64 * 56 = 3584, behind the ones moved over.
    EXPECT_EQ(buffer.addEvent(last), 64 * 56);
    EXPECT_EQ(buffer.getCapacity(), 128);
    EXPECT_EQ(buffer.getCount(), 65);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(buffer.getEvent(unsigned(i))->key, i);
    EXPECT_EQ(buffer.getEvent(64)->key, 99);
    EXPECT_EQ(buffer.getEvent(64)->flagA, 1);
    EXPECT_EQ(buffer.getEvent(64)->flagB, 0);
    // Clearing drops the records but keeps the capacity, so refilling needs no new growth.
    buffer.clear();
    EXPECT_EQ(buffer.getCount(), 0);
    EXPECT_EQ(buffer.getCapacity(), 128);
}

// Doubling 0 would stay at 0, so the first growth takes a fixed size.
TEST(EventBuffer, EmptyBufferGrowsOnItsFirstRecord) {
    EventBuffer<IntEvent> buffer(0);
    EXPECT_EQ(buffer.getCapacity(), 0);
    EXPECT_EQ(buffer.addEvent({3, 33}), 0);
    EXPECT_EQ(buffer.getCapacity(), EventBufferBase::FIRST_GROWTH_CAPACITY);
    EXPECT_EQ(buffer.getEvent(0)->value, 33);
}

TEST(EventBuffer, GrowthStopsAtTheMaximumWithARefusal) {
    EventBuffer<Event> buffer(16384);
    for (uint32_t i = 0; i < EventBufferBase::MAX_CAPACITY; ++i)
        ASSERT_NE(buffer.addEvent({int(i), 0}), EventBufferBase::REFUSED) << i;
    EXPECT_EQ(buffer.getCapacity(), EventBufferBase::MAX_CAPACITY);
    EXPECT_EQ(buffer.getCount(), EventBufferBase::MAX_CAPACITY);
    // A refused record leaves count and capacity as they were.
    EXPECT_EQ(buffer.addEvent({-1, 0}), EventBufferBase::REFUSED);
    EXPECT_EQ(buffer.getCapacity(), EventBufferBase::MAX_CAPACITY);
    EXPECT_EQ(buffer.getCount(), EventBufferBase::MAX_CAPACITY);
    EXPECT_EQ(buffer.getEvent(32767)->time, 32767);

    // A capacity that is not a power of two is capped at the maximum rather than doubled past it.
    EventBuffer<Event> odd(20000);
    // The 20001st record forces the growth; plain doubling would give 40000.
    for (int i = 0; i < 20001; ++i)
        ASSERT_NE(odd.addEvent({i, 0}), EventBufferBase::REFUSED);
    EXPECT_EQ(odd.getCapacity(), EventBufferBase::MAX_CAPACITY);
}

TEST(EventBuffer, CopyGrowsToTheSourceCapacityFirst) {
    EventBuffer<IntEvent> source(128);
    for (int i = 0; i < 100; ++i)
        source.addEvent({i, i * 2});
    EventBuffer<IntEvent> target(64);
    target.copyEvents(&source);
    // The target takes the source's capacity of 128, not just room for its 100 records.
    EXPECT_EQ(target.getCapacity(), 128);
    EXPECT_EQ(target.getCount(), 100);
    EXPECT_EQ(target.getEvent(99)->value, 198);

    EventBuffer<IntEvent> fits(64);
    EventBuffer<IntEvent> exactly(64);
    for (int i = 0; i < 64; ++i)
        exactly.addEvent({i, i});
    fits.copyEvents(&exactly);
    EXPECT_EQ(fits.getCapacity(), 64);
    EXPECT_EQ(fits.getCount(), 64);

    EventBuffer<IntEvent> empty(0);
    // Copying an empty source is not skipped: it empties the target.
    fits.copyEvents(&empty);
    EXPECT_EQ(fits.getCount(), 0);
}

// The argument is a power of two: 1 doubles the times, -2 divides them by four (2000 becomes 500).
// INT_MIN and INT_MAX stand for "before" and "after" everything and must stay exact; scaling them
// would overflow.
TEST(EventBuffer, ResamplingKeepsTheMarkers) {
    EventBuffer<IntEvent> buffer(4);
    buffer.addEvent({INT_MIN, 0});
    buffer.addEvent({256, 0});
    buffer.addEvent({1000, 0});
    buffer.addEvent({INT_MAX, 0});
    buffer.resampleEventTimes(1);
    EXPECT_EQ(buffer.getEvent(0)->time, INT_MIN);
    EXPECT_EQ(buffer.getEvent(1)->time, 512);
    EXPECT_EQ(buffer.getEvent(2)->time, 2000);
    EXPECT_EQ(buffer.getEvent(3)->time, INT_MAX);
    buffer.resampleEventTimes(-2);
    EXPECT_EQ(buffer.getEvent(1)->time, 128);
    EXPECT_EQ(buffer.getEvent(2)->time, 500);
}

// The untyped path copies whole records by stride. The time is read from the first four bytes, and
// the 0xAB behind it shows that the rest came along, also after growing from 1 to 2.
TEST(EventBuffer, CompiledDspRecordsAppendUntyped) {
    std::unique_ptr<EventBufferBase> buffer(createEventBuffer(0x8000 | 12, 1));
    unsigned char record[16] = {};
    int32_t time = 77;
    std::memcpy(record, &time, 4);
    record[4] = 0xAB;
    EXPECT_EQ(buffer->appendRecord(record), 0);
    EXPECT_EQ(buffer->appendRecord(record), 16);
    EXPECT_EQ(buffer->getCapacity(), 2);
    EXPECT_EQ(buffer->getTimeAt(1), 77);
    EXPECT_EQ(static_cast<unsigned char const*>(buffer->getRecord(1))[4], 0xAB);
}

// Reads the note through its bytes, so moving a field fails here even if the typed tests still
// pass.
TEST(EventRecords, MidiWordAndNoteDefaults) {
    NoteEvent note;
    auto const* bytes = reinterpret_cast<unsigned char const*>(&note);
    EXPECT_EQ(bytes[48], 1);
    EXPECT_EQ(bytes[49], 0);
    for (int i = 28; i < 48; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // The status is in the low byte, then key and velocity: note-on, key 60, velocity 100 makes
    // 0x643C90.
    MidiEvent midi{0, 0x90 | (60 << 8) | (100 << 16)};
    EXPECT_EQ(midi.midi & 0xFF, 0x90);
    EXPECT_EQ((midi.midi >> 8) & 0xFF, 60);
}
