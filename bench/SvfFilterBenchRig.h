// The state-variable filter atom's processor as the document benchmarks run it: one 256-frame chunk per
// iteration, its five inputs fed by test sources (audio on 1, 2 or 4 lanes, the mode as one event, then
// cutoff, gain and resonance, which the benchmark sets before it runs).
#pragma once

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/filter/SvfFilterAtomProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace documentbench {

struct SvfFilterBenchRig {
    using P = mvr::common_atoms::SvfFilterAtomProcessor;

    // `oversampling` and `nonlinearity` as the atom's messages carry them; `input` holds frames × lanes.
    SvfFilterBenchRig(unsigned frames, unsigned lanes, int32_t oversampling, int32_t nonlinearity, int32_t mode,
                      std::vector<float> const& input)
        : testEngine(frames), context(engine::test::makeContext(frames)),
          processor(engine::test::makeConfiguredProcessor<P>(engine::portList(portType(lanes), 24, 0, 0, 0),
                                                             engine::portList(portType(lanes)))),
          in(frames, lanes), cutoff(frames, 1), gain(frames, 1), q(frames, 1), modes(24) {
        std::unique_ptr<engine::Arguments> a(engine::Arguments::createWithInt(oversampling));
        std::unique_ptr<engine::Arguments> b(engine::Arguments::createWithInt(nonlinearity));
        processor->onMessage(P::MESSAGE_SET_INTERNAL_OVERSAMPLING, a.get());
        processor->onMessage(P::MESSAGE_SET_NONLINEARITY, b.get());
        modes.add(engine::IntEvent{0, mode});
        in.setSamples(input);
        processor->connectInport(0, in.port());
        processor->connectInport(1, modes.port());
        processor->connectInport(2, cutoff.port());
        processor->connectInport(3, gain.port());
        processor->connectInport(4, q.port());
    }

    // One chunk per iteration of `state`.
    void run(benchmark::State& state) {
        for (auto _ : state) {
            processor->process(&context);
            benchmark::ClobberMemory();
        }
    }

    static engine::PortType portType(unsigned lanes) { return lanes == 4 ? 2 : lanes == 2 ? 1 : 0; }

    engine::test::TestEngine testEngine;
    engine::Context context;
    std::unique_ptr<P> processor;
    engine::test::AudioSource in, cutoff, gain, q;
    engine::test::EventSource<engine::IntEvent> modes;
};

} // namespace documentbench
