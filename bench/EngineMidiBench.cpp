// MIDI input: the raw MIDI byte parser over 1 MiB of dense MIDI (channel messages with running status
// and interleaved clock and transport bytes) against libasound's snd_midi_event_encode_byte; the direct-input
// expression And(Equals(BitAnd(Status, 0xF0), 0xB0), Equals(Data1, 7)) per message against the same
// test written by hand; a port's dispatcher with 8 note inputs and 16 direct-input expressions, per
// message; and the hand-over of a note input's ring to the audio thread against moodycamel's
// ConcurrentQueue (Debian libconcurrentqueue-dev). Not run by CI.
#include "base/core/TemporaryAllocator.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/cpp/midiserver/MidiInputDispatcher.h"
#include "src/main/cpp/midiserver/MidiInputParser.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"
#include "src/main/cpp/midiserver/NoteInput.h"
#include "src/main/cpp/test/DenseMidiBytes.h"

#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>
#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> denseMidi() {
    return midi_test::denseMidiBytes(1u << 20, 99);
}

struct CountingSink {
    void onShortMessage(int32_t message, int64_t) { sum += message; }
    void onSysexMessage(uint8_t const*, int32_t length, int64_t) { sum += length; }
    void onRealtimeMessage(uint8_t byte, int64_t) { sum += byte; }
    int64_t sum = 0;
};

void BM_MidiParseOurs(benchmark::State& state) {
    std::vector<uint8_t> bytes = denseMidi();
    MidiSystem::MidiInputParser parser;
    CountingSink sink;
    for (auto _ : state) {
        // In 4 KiB reads, as a busy device hands them over.
        for (size_t done = 0; done < bytes.size(); done += 4096)
            parser.parse(bytes.data() + done, 4096, 0, sink);
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MidiParseOurs)->Unit(benchmark::kMicrosecond);

void BM_MidiParseLibasound(benchmark::State& state) {
    std::vector<uint8_t> bytes = denseMidi();
    snd_midi_event_t* encoder = nullptr;
    snd_midi_event_new(256, &encoder);
    int64_t sum = 0;
    for (auto _ : state) {
        for (uint8_t byte : bytes) {
            snd_seq_event_t event;
            if (snd_midi_event_encode_byte(encoder, byte, &event) == 1)
                sum += event.type;
        }
        benchmark::DoNotOptimize(sum);
    }
    snd_midi_event_free(encoder);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MidiParseLibasound)->Unit(benchmark::kMicrosecond);

std::vector<engine::MidiEvent> messages() {
    std::mt19937 random(7);
    std::vector<engine::MidiEvent> events(4096);
    for (auto& event : events)
        event.midi = (0x80 + static_cast<int>(random() % 0x70)) | static_cast<int>(random() % 12) << 8 |
                     static_cast<int>(random() % 0x80) << 16;
    return events;
}

void BM_MidiMatchExpressionTree(benchmark::State& state) {
    using namespace MidiSystem;
    using Ref = MidiEventExpressionRef;
    Ref status(new StatusVariableMidiEventExpression());
    Ref isController(new EqualsMidiEventExpression(
        Ref(new BitAndMidiEventExpression(status, Ref(new IntLiteralMidiEventExpression(0xF0)))),
        Ref(new IntLiteralMidiEventExpression(0xB0))));
    Ref isSeven(new EqualsMidiEventExpression(Ref(new Data1VariableMidiEventExpression()),
                                              Ref(new IntLiteralMidiEventExpression(7))));
    Ref tree(new AndMidiEventExpression(isController, isSeven));
    std::vector<engine::MidiEvent> events = messages();
    for (auto _ : state) {
        int32_t matches = 0;
        for (auto const& event : events)
            matches += tree->evaluate(event);
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * events.size()));
}
BENCHMARK(BM_MidiMatchExpressionTree);

void BM_MidiMatchHandWritten(benchmark::State& state) {
    std::vector<engine::MidiEvent> events = messages();
    for (auto _ : state) {
        int32_t matches = 0;
        for (auto const& event : events) {
            benchmark::DoNotOptimize(event);
            matches += (event.midi & 0xF0) == 0xB0 && (event.midi >> 8 & 0x7F) == 7;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * events.size()));
}
BENCHMARK(BM_MidiMatchHandWritten);

// ---- dispatch ----

// And(Equals(BitAnd(Status, 0xF0), 0xB0), Equals(Data1, controller)).
MidiSystem::MidiEventExpressionRef controllerExpression(int32_t controller) {
    using namespace MidiSystem;
    using Ref = MidiEventExpressionRef;
    Ref isController(
        new EqualsMidiEventExpression(Ref(new BitAndMidiEventExpression(Ref(new StatusVariableMidiEventExpression()),
                                                                        Ref(new IntLiteralMidiEventExpression(0xF0)))),
                                      Ref(new IntLiteralMidiEventExpression(0xB0))));
    Ref isNumber(new EqualsMidiEventExpression(Ref(new Data1VariableMidiEventExpression()),
                                               Ref(new IntLiteralMidiEventExpression(controller))));
    return Ref(new AndMidiEventExpression(isController, isNumber));
}

constexpr int32_t NOTE_INPUTS = 8;
constexpr int32_t DIRECT_INPUTS = 16;

// Note inputs 0 to 7 take the notes of channels 0 to 7 (a key map one semitone up, a velocity map) and
// consume them; direct inputs match controllers 20 to 35 on any channel.
void shapePort(MidiSystem::MidiInputDispatcher& dispatcher) {
    for (int32_t id = 0; id < NOTE_INPUTS; ++id) {
        dispatcher.addNoteInput(id);
        std::unique_ptr<MidiSystem::CheckAndMatchMask[]> filter(new MidiSystem::CheckAndMatchMask[1]);
        filter[0] = {0xEF, 0x80 | id}; // 0x8n and 0x9n
        dispatcher.setNoteInputFilter(id, 1, std::move(filter));
        std::unique_ptr<int8_t[]> keys(new int8_t[128]);
        std::unique_ptr<int8_t[]> velocities(new int8_t[128]);
        for (int32_t i = 0; i < 128; ++i) {
            keys[i] = static_cast<int8_t>(i < 127 ? i + 1 : -1);
            velocities[i] = static_cast<int8_t>(i / 2 + 64);
        }
        dispatcher.setNoteInputKeyMap(id, std::move(keys));
        dispatcher.setNoteInputVelocityMap(id, std::move(velocities));
    }
    for (int32_t index = 0; index < DIRECT_INPUTS; ++index) {
        dispatcher.addMidiEventExpression(controllerExpression(20 + index));
        dispatcher.addDirectMidiInputMatcher(index);
    }
}

enum class Traffic { MIXED, NOTE_INPUTS, MAPPINGS, APPLICATION };

// MIXED: half notes on all 16 channels, a third control changes of controllers 0 to 63, the rest pitch
// bend and channel pressure. NOTE_INPUTS: notes of channels 0 to 7 (all taken by the note inputs);
// MAPPINGS: controllers 20 to 35 (all taken by a direct input, the 8th on average); APPLICATION: pitch
// bend on channels 8 to 15 (past every note input and all 16 expressions to the application).
std::vector<int32_t> portTraffic(Traffic kind) {
    std::mt19937 random(11);
    std::vector<int32_t> traffic(256);
    for (int32_t& message : traffic) {
        int32_t const channel = static_cast<int32_t>(random() % 16);
        int32_t const d1 = static_cast<int32_t>(random() % 128);
        int32_t const d2 = static_cast<int32_t>(random() % 127) + 1;
        switch (kind) {
        case Traffic::NOTE_INPUTS:
            message = (random() % 2 ? 0x90 : 0x80) | channel % 8 | d1 << 8 | d2 << 16;
            continue;
        case Traffic::MAPPINGS:
            message = 0xB0 | channel | (20 + d1 % 16) << 8 | d2 << 16;
            continue;
        case Traffic::APPLICATION:
            message = 0xE8 | channel % 8 | d1 << 8 | d2 << 16;
            continue;
        case Traffic::MIXED:
            break;
        }
        switch (random() % 6) {
        case 0:
        case 1:
            message = 0x90 | channel | d1 << 8 | d2 << 16;
            break;
        case 2:
            message = 0x80 | channel | d1 << 8;
            break;
        case 3:
        case 4:
            message = 0xB0 | channel | (d1 % 64) << 8 | d2 << 16;
            break;
        default:
            message = (random() % 2 ? 0xE0 : 0xD0) | channel | d1 << 8 | d2 << 16;
            break;
        }
    }
    return traffic;
}

void setUpPools() {
    // As the engine's start-up does.
    static bool const done = [] {
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(16384, 16384, 16384, 16384, 16384, 1024);
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

// What the readers take after each batch: the note inputs' rings and the mapping ring (the audio thread)
// and the application's records (the writer loop).
int64_t drainPort() {
    int64_t taken = 0;
    mvr::core::TimedMidiMessage records[256];
    for (int32_t id = 0; id < NOTE_INPUTS; ++id)
        taken += MidiSystem::getDirectPathMidiEvents(id, records, 256);
    MidiSystem::DirectMidiInputMappingEvent events[256];
    taken += MidiSystem::getDirectMidiInputMappingEvents(events, 256);
    void* entry;
    while (MIDI_RECEIVER_QUEUE.tryPop(entry)) {
        auto* record = static_cast<MidiProviderMessage*>(entry);
        record->releaseData();
        delete record;
        ++taken;
    }
    return taken;
}

void BM_MidiDispatchShortMessage(benchmark::State& state) {
    setUpPools();
    MidiSystem::MidiInputDispatcher dispatcher(3);
    shapePort(dispatcher);
    std::vector<int32_t> traffic = portTraffic(static_cast<Traffic>(state.range(0)));
    int64_t taken = 0;
    int64_t time = 1;
    for (auto _ : state) {
        for (int32_t message : traffic)
            dispatcher.onShortMessage(message, ++time);
        taken += drainPort();
    }
    benchmark::DoNotOptimize(taken);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * traffic.size()));
}
BENCHMARK(BM_MidiDispatchShortMessage)->DenseRange(0, 3);

// ---- the direct path's hand-over ----

constexpr int64_t HANDED_OVER = int64_t{1} << 20;
constexpr int32_t READ_AT_ONCE = 64;
constexpr int32_t NOTE_INPUT = 9;

struct DirectPathRing {
    DirectPathRing() { mvr::core::LiveNoteQueues::get().getNoteInput(NOTE_INPUT)->drain(); }
    bool push(mvr::core::TimedMidiMessage const& record) {
        return mvr::core::LiveNoteQueues::get().getNoteInput(NOTE_INPUT)->push(record);
    }
    int32_t take(mvr::core::TimedMidiMessage* records, int32_t max) {
        return MidiSystem::getDirectPathMidiEvents(NOTE_INPUT, records, max);
    }
};

struct Moodycamel {
    moodycamel::ConcurrentQueue<mvr::core::TimedMidiMessage> queue{mvr::core::LiveNoteQueues::ROOM};
    bool push(mvr::core::TimedMidiMessage const& record) { return queue.enqueue(record); }
    int32_t take(mvr::core::TimedMidiMessage* records, int32_t max) {
        return static_cast<int32_t>(queue.try_dequeue_bulk(records, static_cast<size_t>(max)));
    }
};

// One thread writing and reading in turn: the cost of the operations without contention.
template <typename Queue>
void BM_MidiDirectPathPushTake(benchmark::State& state) {
    Queue queue;
    mvr::core::TimedMidiMessage record;
    int64_t time = 0;
    for (auto _ : state) {
        queue.push({++time, 0x643C90});
        benchmark::DoNotOptimize(queue.take(&record, 1));
    }
}
BENCHMARK_TEMPLATE(BM_MidiDirectPathPushTake, DirectPathRing);
BENCHMARK_TEMPLATE(BM_MidiDirectPathPushTake, Moodycamel);

// 2^20 records from a port's thread to a reader taking up to 64 at a time; a full ring makes the writer
// retry (the ring itself would drop the record).
template <typename Queue>
void BM_MidiDirectPathHandOver(benchmark::State& state) {
    Queue queue;
    for (auto _ : state) {
        std::thread writer([&] {
            for (int64_t i = 1; i <= HANDED_OVER; ++i)
                while (!queue.push({i, 0x643C90}))
                    std::this_thread::yield();
        });
        mvr::core::TimedMidiMessage records[READ_AT_ONCE];
        int64_t received = 0;
        int64_t sum = 0;
        while (received < HANDED_OVER) {
            int32_t const count = queue.take(records, READ_AT_ONCE);
            if (count == 0)
                std::this_thread::yield();
            for (int32_t i = 0; i < count; ++i)
                sum += records[i].time;
            received += count;
        }
        writer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * HANDED_OVER);
}
BENCHMARK_TEMPLATE(BM_MidiDirectPathHandOver, DirectPathRing)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MidiDirectPathHandOver, Moodycamel)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
