// The note-to-MIDI converter over a chunk of 1024 frames with dense notes and polyphonic pressure on all
// 16 channels (the records taken off the MIDI sender queue in the loop, as the sender thread would),
// and the omni input merging 64 note buffers by time in place, against a std::stable_sort of the same
// events (which may take a temporary buffer). Not run by CI.
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"
#include "src/main/model-cpp/routing/NoteToMidiHardwareConverter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr unsigned FRAMES = 1024;

engine::NoteEvent event(int type, int sample, int channel, int key, float value, int ramp = 0) {
    engine::NoteEvent e;
    e.time = sample * 256;
    e.type = type;
    e.channel = channel;
    e.key = key;
    e.transition.value = value;
    e.transition.transitionTimeInSamples = ramp;
    return e;
}

void drainSenderQueue() {
    void* entry;
    while (MIDI_SENDER_QUEUE.tryPop(entry)) {
        auto* record = static_cast<MidiProviderMessage*>(entry);
        record->releaseData();
        delete record;
    }
}

void BM_NoteToMidiDense(benchmark::State& state) {
    engine::Context context;
    context.setLen(FRAMES);
    context.setSampleRate(48000);
    mvr::core::NoteToMidiHardwareConverter converter(3);
    // Per channel: 4 keys held all along with pressure ramps, 4 short notes, 4 pressure changes.
    mvr::core::NoteEventBuffer held(1024);
    for (int channel = 0; channel < 16; ++channel)
        for (int k = 0; k < 4; ++k)
            held.addEvent(event(engine::NoteEvent::NOTE_ON, 0, channel, 40 + k, 0.7f));
    converter.process(&context, &held);
    mvr::core::NoteEventBuffer chunk(1024);
    for (int channel = 0; channel < 16; ++channel) {
        for (int k = 0; k < 4; ++k) {
            chunk.addEvent(event(engine::NoteEvent::PRESSURE, 0, channel, 40 + k, 0.25f * float(k), 200));
            chunk.addEvent(event(engine::NoteEvent::NOTE_ON, 100 + 200 * k, channel, 60 + k, 0.5f));
            chunk.addEvent(event(engine::NoteEvent::PRESSURE, 150 + 200 * k, channel, 40 + k, 1.0f, 64));
            chunk.addEvent(event(engine::NoteEvent::NOTE_OFF, 180 + 200 * k, channel, 60 + k, 0.5f));
        }
    }
    for (auto _ : state) {
        converter.setChannelFilter(-1);
        converter.process(&context, &chunk);
        drainSenderQueue();
    }
    state.SetItemsProcessed(state.iterations() * chunk.getCount());
}
BENCHMARK(BM_NoteToMidiDense);

struct OmniInputs {
    static constexpr int BUFFERS = 64;
    static constexpr int EVENTS = 16;
    OmniInputs() {
        for (int b = 0; b < BUFFERS; ++b) {
            ports.push_back(std::make_unique<engine::EventOutport>(mvr::core::NOTE_EVENT_PORT_TYPE, EVENTS));
            auto* buffer = mvr::core::noteBufferOf(ports.back().get());
            for (int e = 0; e < EVENTS; ++e)
                buffer->addEvent(event(engine::NoteEvent::NOTE_ON, (e * 61 + b * 7) % int(FRAMES), 0, 60, 0.5f));
            // Each stream is in time order, as every producer writes it.
            std::sort(buffer->getEvent(0), buffer->getEvent(0) + EVENTS,
                      [](engine::NoteEvent const& x, engine::NoteEvent const& y) { return x.time < y.time; });
            raw.push_back(ports.back().get());
        }
    }
    std::vector<std::unique_ptr<engine::EventOutport>> ports;
    std::vector<engine::EventOutport const*> raw;
};

void BM_OmniMerge(benchmark::State& state) {
    OmniInputs inputs;
    engine::Context context;
    context.setLen(FRAMES);
    mvr::core::OmniNoteSourceNode omni(nullptr);
    omni.init();
    omni.processInports(&context, inputs.raw.data(), inputs.raw.size()); // grows the outport once
    for (auto _ : state) {
        omni.processInports(&context, inputs.raw.data(), inputs.raw.size());
        benchmark::DoNotOptimize(omni.events().getCount());
    }
    state.SetItemsProcessed(state.iterations() * OmniInputs::BUFFERS * OmniInputs::EVENTS);
}
BENCHMARK(BM_OmniMerge);

void BM_OmniMergeStdStableSort(benchmark::State& state) {
    OmniInputs inputs;
    std::vector<engine::NoteEvent> merged;
    merged.reserve(OmniInputs::BUFFERS * OmniInputs::EVENTS);
    for (auto _ : state) {
        merged.clear();
        for (auto const* port : inputs.raw) {
            auto const* buffer = mvr::core::noteBufferOf(port);
            merged.insert(merged.end(), buffer->getEvent(0), buffer->getEvent(0) + buffer->getCount());
        }
        std::stable_sort(merged.begin(), merged.end(),
                         [](engine::NoteEvent const& x, engine::NoteEvent const& y) { return x.time < y.time; });
        benchmark::DoNotOptimize(merged.data());
    }
    state.SetItemsProcessed(state.iterations() * OmniInputs::BUFFERS * OmniInputs::EVENTS);
}
BENCHMARK(BM_OmniMergeStdStableSort);

} // namespace
