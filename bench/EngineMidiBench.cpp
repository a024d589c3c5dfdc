// MIDI input: the raw MIDI byte parser over 1 MiB of dense MIDI (channel messages with running status
// and interleaved clock and transport bytes) against libasound's snd_midi_event_encode_byte; and the direct-input
// expression And(Equals(BitAnd(Status, 0xF0), 0xB0), Equals(Data1, 7)) per message against the same
// test written by hand. Not run by CI.
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/cpp/midiserver/MidiInputParser.h"
#include "src/main/cpp/test/DenseMidiBytes.h"

#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>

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

} // namespace
