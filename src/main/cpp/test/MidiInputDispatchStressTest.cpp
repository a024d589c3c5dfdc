// The provider's reader reshapes a port's note inputs, flags and expressions while two threads dispatch
// into the same port and a third takes the rings and the published matchers as the audio thread does. Run
// under ThreadSanitizer.
#include "base/core/InputStream.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"
#include "src/main/cpp/midiserver/MidiProviderConnection.h"
#include "src/main/cpp/midiserver/MidiProviderConnectionReaderThread.h"
#include "src/main/cpp/midiserver/NoteInput.h"
#include "src/main/cpp/test/MidiProviderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace MidiSystem;
using midi_test::Bytes;
using midi_test::Wire;

namespace {

// Builds one round of messages, each led by its number as a byte. The round number drives the
// flags, ids and tables, so that neighbouring rounds undo or alter each other's settings. The ids
// run from 1 to 3, the same ones the audio thread polls.
Wire reshape(int round) {
    Wire wire;
    int const id = 1 + round % 3;
    wire.byte(9).int32(5).int32(id).byte(round & 1);
    wire.byte(10).int32(5).int32(id).int32(1).int32(0xE0).int32(round & 1 ? 0x90 : 0x80);
    wire.byte(11).int32(5).int32(id);
    // A table of 128 keys rotated by the round, with the values kept within 0 to 127: in round 1,
    // key 127 maps to 0.
    for (int key = 0; key < 128; ++key)
        wire.byte((key + round) % 128);
    wire.byte(12).int32(5).int32(id).repeat(0x40, 128);
    wire.byte(13).int32(5).int32(id).byte(round % 3 == 0);
    wire.byte(21).int32(5).int32(id).byte(round & 1).byte(round & 2 ? 15 : 0).byte(48);
    wire.byte(15).int32(5).int32(id).bytes({round % 16, 1, 3});
    wire.byte(16).int32(5).int32(id).bytes({0x90, round % 128, 1});
    wire.byte(17).int32(5).int32(round % 128).int32(round % 16).byte(round & 1);
    wire.byte(18).int32(5).int32(7).int32(round % 16).byte(round & 1);
    wire.byte(19).byte(round % 5 == 0);
    // Rounds 0, 16, 32 and so on publish matchers, while rounds 8, 24, 40 withdraw them, so the
    // audio thread meets both states.
    if (round % 16 == 0)
        wire.byte(29)
            .int32(5)
            .int32(0)
            .add(midi_test::controllerSevenTree())
            .byte(30)
            .int32(5)
            .int32(round / 16)
            .byte(31)
            .int32(5);
    // The last release withdraws the published matchers; the next message 31 publishes them again.
    if (round % 16 == 8)
        wire.byte(2).int32(5).ascii("Keys").byte(4).int32(5);
    wire.byte(14).int32(5).int32(id);
    return wire;
}

TEST(MidiInputDispatchStressTest, ReshapingWhileTwoThreadsDispatchIntoOnePort) {
    midi_test::resetProviderState();
    midi_test::FakeInput port{5};
    MIDI_IN_DEVICES[5].store(&port);
    MidiProviderConnection connection{nullptr};

    // The whole stream is built before any thread starts, which leaves the reader with nothing to
    // do but apply messages while the others run.
    Bytes bytes;
    for (int round = 0; round < 400; ++round) {
        Wire wire = reshape(round);
        bytes.insert(bytes.end(), wire.get().begin(), wire.get().end());
    }

    std::atomic<bool> done{false};
    std::vector<std::thread> dispatchers;
    for (int t = 0; t < 2; ++t)
        dispatchers.emplace_back([&, t] {
            // The low bits of i are or-ed into the status byte, so 0x90 becomes 0x90 to 0x9F and
            // 0xF8 becomes 0xF8 to 0xFF. Adding t puts the two threads on different messages at
            // the same i.
            int32_t const messages[] = {0x00643C90, 0x00003C80, 0x006407B0, 0x000010E1, 0x002030A0, 0xF8, 0x000210F2};
            for (int i = 0; !done.load(); ++i)
                port.getDispatcher().onShortMessage(messages[(i + t) % 7] | (i % 16), i);
        });
    std::atomic<long> taken{0};
    std::thread audio([&] {
        mvr::core::TimedMidiMessage records[64];
        DirectMidiInputMappingEvent events[64];
        MidiClockSlaveBuffer::Event clock;
        while (!done.load()) {
            for (int id = 1; id <= 3; ++id)
                taken += getDirectPathMidiEvents(id, records, 64);
            taken += getDirectMidiInputMappingEvents(events, 64);
            while (port.getDispatcher().getClockSlave().readTickEvent(clock))
                ++taken;
            while (port.getDispatcher().getClockSlave().readTransportEvent(clock))
                ++taken;
            // As the direct mappings do: one reference for the duration of one event.
            if (auto matchers = getDirectMidiInputMatchers(5)) {
                engine::MidiEvent event;
                event.midi = 0x4007B3;
                // With an empty list the index is -1, which evaluate answers with 0.
                taken +=
                    matchers->isDirectInputEvent(event) + matchers->evaluate(matchers->getNumExpressions() - 1, event);
            }
            // Takes the place of the writer loop, so that records meant for the application do not
            // pile up during the run.
            midi_test::deleteRecords(MIDI_RECEIVER_QUEUE);
        }
    });

    // Runs on the test's own thread, which plays the reader. The other threads are stopped only
    // after the last message has been applied.
    midi_test::performMessages(connection, bytes);
    done.store(true);
    for (auto& thread : dispatchers)
        thread.join();
    audio.join();
    EXPECT_GT(taken.load(), 0);

    // The port is a local object, so it is withdrawn from the table before it goes out of scope,
    // and only once the joined threads can no longer use it.
    MIDI_IN_DEVICES[5].store(nullptr);
    midi_test::resetProviderState();
}

} // namespace
