// A key played on a MIDI keyboard reaches a track through the engine program: the stand-in application
// makes a dummy MIDI input, uses it and gives it a note input, and the document's first track listens to
// the control-script note source of that input. A note-on simulated on the port passes the input's
// dispatcher, the note input's ring and the script source, and reaches the track's note path, where the
// note observer (the track's view of what its instrument chain plays) shows the key in the document's
// shared memory.
#include "app/engine/test/EngineRunner.h"
#include "base/core/SharedMemory.h"
#include "test/standin/StandIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using enginetest::EngineRunner;
using standin::StandIn;

constexpr char CONNECTED[] = "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected";

class EngineLiveNoteInputTest : public enginetest::EngineUnderXvfbTest {};

TEST_F(EngineLiveNoteInputTest, AKeyOnAMidiInputSoundsThroughTheTrackThatListensToIt) {
    std::string const name = "quenda-live-note-test-" + std::to_string(getpid());
    constexpr int BLOCK = 4096;
    constexpr int READOUT = 64;
    base::core::SmartPtr<base::core::SharedMemory> segment =
        base::core::SharedMemory::createServer(base::core::String((name + "-0").c_str()), BLOCK);
    ASSERT_TRUE(segment);
    // The header of the observer's block: the bytes from the id's offset to the block's end.
    uint64_t const header = BLOCK - READOUT;
    std::memcpy(static_cast<unsigned char*>(segment->getAddress()) + READOUT, &header, sizeof header);

    std::string const track = "document:5.track_group.owned_main_tracks[0]";
    std::string const script = std::string(enginetest::DUMMY_DEVICE_SCRIPT) +
                               "init root active_document_service_id -1\n" +
                               "init document:5 engine_shared_memory_name " + name + "\n" +
                               "init document:5 engine_shared_memory_block_size " + std::to_string(BLOCK) + "\n" +
                               "init document:5 engine_shared_memory_num_initial_blocks 1\n"
                               "add document:5 control_script_note_sources control_script_note_source keys\n"
                               "init @keys control_surface_note_input_id 3\n"
                               "add document:5.track_group owned_main_tracks track t1\n"
                               "init " +
                               track +
                               ".track_source engine_source @keys\n"
                               "init @t1 auto_monitor false\n"
                               "init @t1 monitor true\n"
                               "add @t1 note_observer note_observer_atom observer\n"
                               "add @observer engine_analysis_helper engine_shared_memory_helper observed\n"
                               "init @observed shared_memory_id " +
                               std::to_string(READOUT) +
                               "\n"
                               "init @observed should_be_updated_by_engine true\n"
                               "wait ANSWERED config\n" + enginetest::DUMMY_MIDI_INPUT_ON_PORT_5 +
                               enginetest::NOTE_INPUT_3_ON_PORT_5 +
                               "set root active_document_service_id 5\n"
                               "wait " +
                               CONNECTED +
                               "\n"
                               // Note-on of key 64 (40h), velocity 127, on channel 1.
                               "midi 22 05000000 90000000 40000000 7f000000\n"
                               "mark played\n"
                               // The engine plays on while the test reads the record.
                               "sleep 1000\n"
                               "close config\n";
    StandIn standIn({"--document-id", "5"}, script);
    EngineRunner engine({std::to_string(standIn.getPort())});
    standIn.waitFor("MARK played");

    // The observer's record after its header: keys held (two 64-bit words, key k as bit k mod 64 of word
    // k / 64), then at 32 the value of each key's last note-on (float32).
    // The engine publishes a key's held bit after its note-on value: once the bit is seen (with acquire
    // order), the value is there. The record stays in the segment after the engine ends, so the wait may
    // outlast the engine on a busy machine.
    auto const* record = static_cast<unsigned char const*>(segment->getAddress()) + READOUT + 8;
    uint64_t held = 0;
    auto const until = testsupport::hangDeadline();
    while (std::chrono::steady_clock::now() < until) {
        std::memcpy(&held, record + 8, sizeof held);
        if (held != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    float velocity = 0.0f;
    std::memcpy(&velocity, record + 32 + 4 * 64, sizeof velocity);
    uint64_t low = 0;
    std::memcpy(&low, record, sizeof low);
    EXPECT_EQ(held, uint64_t(1)) << "key 64 held";
    EXPECT_EQ(low, uint64_t(0));
    EXPECT_FLOAT_EQ(velocity, 1.0f);
    EXPECT_EQ(engine.waitForExit(), 0) << engine.err();
}

} // namespace
