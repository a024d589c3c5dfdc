// Merging note streams: the note merge processor over 2 to 128 inputs of 16 note events each (times spread
// over the block), against a k-way merge through std::priority_queue of the same records. Not run by CI.
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/NoteMergeProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <queue>
#include <vector>

namespace {

constexpr int EVENTS_PER_INPUT = 16;

// Fills one port per input with deterministic events, so both benchmarks merge identical records.
// The ports are returned to the caller, which must keep them alive while it merges.
std::vector<std::unique_ptr<engine::EventOutport>> makeInputs(int inputs) {
    std::vector<std::unique_ptr<engine::EventOutport>> ports;
    for (int i = 0; i < inputs; ++i) {
        auto port = std::make_unique<engine::EventOutport>(12, 64);
        auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(port->getEventBuffer());
        for (int e = 0; e < EVENTS_PER_INPUT; ++e) {
            engine::NoteEvent event;
            // The modulo wraps later events to the front for inputs from 3 up: input 3 gives 21 *
            // 256 = 5376 for e = 0 but 5 * 256 = 1280 for e = 15. Hence the sort below.
            event.time = ((e * 16 + i * 7) % 256) * 256;
            event.type = e % 2 == 0 ? engine::NoteEvent::NOTE_ON : engine::NoteEvent::NOTE_OFF;
            event.channel = i % 16;
            // e / 2 gives each note-on and the note-off after it the same key.
            event.key = (i * 5 + e / 2) % 128;
            buffer->addEvent(event);
        }
        // Each input in time order, as producers write them.
        std::vector<engine::NoteEvent> sorted(buffer->getEvent(0), buffer->getEvent(0) + buffer->getCount());
        std::stable_sort(sorted.begin(), sorted.end(), [](auto const& a, auto const& b) { return a.time < b.time; });
        // The events are already copied into sorted, so the buffer can be emptied and refilled.
        buffer->clear();
        for (auto const& event : sorted)
            buffer->addEvent(event);
        ports.push_back(std::move(port));
    }
    return ports;
}

void BM_NoteMergeProcessor(benchmark::State& state) {
    int const inputs = int(state.range(0));
    engine::test::TestEngine engine{256};
    auto ports = makeInputs(inputs);
    engine::PortList in{size_t(inputs)};
    for (int i = 0; i < inputs; ++i)
        in[size_t(i)] = 12;
    auto merge =
        engine::createProcessor<engine::NoteMergeProcessor<engine::NoteEvent>>(std::move(in), engine::portList(12));
    // The merge gets raw pointers. ports is declared before merge and so is destroyed after it.
    for (int i = 0; i < inputs; ++i)
        merge->connectInport(unsigned(i), ports[size_t(i)].get());
    merge->configureProcessFunc();
    for (auto _ : state) {
        merge->process(engine.context());
        benchmark::DoNotOptimize(merge->getOutport(0)->getNumEvents());
    }
    // Counts input events, not process() calls: 128 inputs make 2048 items per iteration.
    state.SetItemsProcessed(state.iterations() * inputs * EVENTS_PER_INPUT);
}
BENCHMARK(BM_NoteMergeProcessor)->RangeMultiplier(2)->Range(2, 128);

void BM_NoteMergePriorityQueue(benchmark::State& state) {
    int const inputs = int(state.range(0));
    auto ports = makeInputs(inputs);
    std::vector<engine::NoteEvent> out;
    out.reserve(size_t(inputs * EVENTS_PER_INPUT));
    struct Head {
        engine::time_fx1616 time;
        int input;
        unsigned index;
        // Reversed on purpose, because std::priority_queue puts the greatest element on top: the
        // earliest time wins, then the lower input. Input 0 (e = 7) and input 16 (e = 0) both have
        // time 28672, and input 0 goes first.
        bool operator<(Head const& other) const { return time != other.time ? time > other.time : input > other.input; }
    };
    std::vector<Head> storage;
    storage.reserve(size_t(inputs));
    for (auto _ : state) {
        out.clear();
        // Moving storage in hands its reserved capacity to the queue, which never holds more than
        // one head per input, so pushes don't reallocate.
        std::priority_queue<Head, std::vector<Head>> queue(std::less<Head>(), std::move(storage));
        for (int i = 0; i < inputs; ++i)
            queue.push({ports[size_t(i)]->getEventBuffer()->getTimeAt(0), i, 0});
        while (!queue.empty()) {
            // Copied because pop() destroys the top element.
            Head head = queue.top();
            queue.pop();
            auto const* buffer = ports[size_t(head.input)]->getEventBuffer();
            out.push_back(*static_cast<engine::NoteEvent const*>(buffer->getRecord(head.index)));
            // Only the input just taken from advances. This yields global time order because each
            // input is itself sorted.
            if (head.index + 1 < buffer->getCount())
                queue.push({buffer->getTimeAt(head.index + 1), head.input, head.index + 1});
        }
        benchmark::DoNotOptimize(out.data());
        // The reserved memory went with the queue, so the next iteration needs a new vector; this
        // allocation is part of the measured time.
        storage = std::vector<Head>();
        storage.reserve(size_t(inputs));
    }
    state.SetItemsProcessed(state.iterations() * inputs * EVENTS_PER_INPUT);
}
BENCHMARK(BM_NoteMergePriorityQueue)->RangeMultiplier(2)->Range(2, 128);

} // namespace
