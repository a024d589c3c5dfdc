// The engine's filter and resampler processors against well-known baselines:
// - the biquad processor (stereo, fixed coefficients) against sox's "biquad" effect through libsox;
// - the 4-pole ladder at 1, 2, 4 and 8 channels (no baseline: the cost per channel);
// - the polyphase 2x upsampler against libsoxr and libsamplerate (SRC_SINC_FASTEST) at the same ratio.
// Results and ratios: bench/README.md.
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/BiquadCoeffProcessor.h"
#include "src/main/cpp/processor/IIRProcessor.h"
#include "src/main/cpp/processor/MoogFilterProcessor.h"
#include "src/main/cpp/processor/PolyphaseUpsamplingProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <sox.h>
#include <soxr.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Feeds one fixed block of noise again and again to engine processors and to library counterparts,
// and counts the frames or samples handled. An engine row first creates a TestEngine, then builds
// its processor, fills the outports that act as sources, connects them by inport index and calls
// process with an unchanged context. The timed loops do not reset the filters, so their history
// runs on from one pass to the next. BLOCK is the input length in frames, and the upsampling rows
// count twice as many at the output.
constexpr unsigned BLOCK = 256;

std::vector<float> noise(size_t n) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-0.9f, 0.9f);
    std::vector<float> x(n);
    for (auto& v : x)
        v = dist(rng);
    return x;
}

// Builds a processor through its specification and hands ownership to the caller. The downcast
// holds because the specification was given the creator for T. configureProcessFunc runs here, so
// callers only have to connect inports before they call process.
template <typename T>
std::unique_ptr<T> make(engine::PortList&& in, engine::PortList&& out, int level = 0) {
    engine::ProcessorSpecification spec(engine::processorCreator<T>(), std::move(in), std::move(out), level);
    std::unique_ptr<T> p(static_cast<T*>(spec.createInstance(engine::ProcessorEnvironment())));
    p->configureProcessFunc();
    return p;
}

engine::Context contextOf(unsigned len) {
    engine::Context c;
    c.setSampleRate(48000);
    c.setLen(len);
    return c;
}

// Shared by both biquad rows so that they run the same filter. The last argument must match the
// sample rate set in contextOf.
engine::BiquadCoeff<double> lowpass() {
    return engine::BiquadCoeffProcessor::calcCoefficients(1500, 1, 0.8f, engine::BiquadCoeffProcessor::LOWPASS, 48000);
}

void BM_BiquadProcessorStereo(benchmark::State& state) {
    engine::test::TestEngine engine(BLOCK);
    auto filter = make<engine::IIRProcessor>(engine::portList(1, 26, 25), engine::portList(1));
    engine::AudioOutport input(BLOCK, 2);
    std::vector<float> x = noise(BLOCK * 2);
    std::memcpy(input.getBuffer()->data(), x.data(), x.size() * 4);
    input.getBuffer()->afterWrite(false);
    engine::DiscreteParameterOutport coefficients(26, 4);
    engine::BiquadEvent event;
    lowpass().get(event.coefficients[0], event.coefficients[1], event.coefficients[2], event.coefficients[3],
                  event.coefficients[4]);
    // The cast is unchecked: the event type must be the one the port was created for.
    static_cast<engine::EventBuffer<engine::BiquadEvent>*>(coefficients.getEventBuffer())->addEvent(event);
    filter->connectInport(0, &input);
    filter->connectInport(1, &coefficients);
    engine::Context context = contextOf(BLOCK);
    // This untimed pass delivers the coefficient event. Clearing the port afterwards leaves the
    // timed passes with no event to handle, so they measure filtering with coefficients already
    // set.
    filter->process(&context);
    coefficients.clear();
    for (auto _ : state) {
        filter->process(&context);
        benchmark::DoNotOptimize(filter->getOutport(0));
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}

void BM_SoxBiquadStereo(benchmark::State& state) {
    if (sox_init() != SOX_SUCCESS) {
        state.SkipWithError("sox_init failed");
        return;
    }
    engine::BiquadCoeff<double> c = lowpass();
    // The effect takes b0, b1, b2, a0, a1, a2 as text. The fixed "1" is a0, since the coefficients
    // are already normalised by it.
    std::string values[6] = {std::to_string(c.b0()), std::to_string(c.b1()), std::to_string(c.b2()), "1",
                             std::to_string(c.a1()), std::to_string(c.a2())};
    char* arguments[6];
    // These pointers reach into values, so the strings must stay alive and unchanged while the
    // options are parsed.
    for (int i = 0; i < 6; ++i)
        arguments[i] = values[i].data();
    sox_effect_t* effect = sox_create_effect(sox_find_effect("biquad"));
    sox_effect_options(effect, 6, arguments);
    sox_signalinfo_t signal = {48000, 2, 32, SOX_UNKNOWN_LEN, nullptr};
    effect->in_signal = signal;
    effect->out_signal = signal;
    // No effects chain is used, so start, flow and stop are called by hand, in that order.
    effect->handler.start(effect);
    std::vector<float> x = noise(BLOCK * 2);
    std::vector<sox_sample_t> in(BLOCK * 2), out(BLOCK * 2);
    // Scales to sox's 32-bit integer samples: 0.5 becomes 1073741823. The product is taken in
    // double because float cannot hold 2147483647 exactly.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = sox_sample_t(double(x[i]) * 2147483647.0);
    for (auto _ : state) {
        // flow overwrites both counts with what it consumed and produced, so they are set again
        // before each call.
        size_t inSamples = in.size(), outSamples = out.size();
        effect->handler.flow(effect, in.data(), out.data(), &inSamples, &outSamples);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
    effect->handler.stop(effect);
    sox_delete_effect(effect);
    sox_quit();
}

BENCHMARK(BM_BiquadProcessorStereo);
BENCHMARK(BM_SoxBiquadStereo);

void BM_MoogLadder(benchmark::State& state) {
    engine::test::TestEngine engine(BLOCK);
    unsigned const channels = unsigned(state.range(0));
    // Port types 0 to 3 stand for 1, 2, 4 and 8 channels. Any other count would fall through to 3,
    // so the registered arguments must keep to these four.
    engine::PortType const type = channels == 1 ? 0 : channels == 2 ? 1 : channels == 4 ? 2 : 3;
    auto filter = make<engine::MoogFilterProcessor>(engine::portList(type, 0, 0), engine::portList(type));
    engine::AudioOutport input(BLOCK, channels), pitch(BLOCK, 1), resonance(BLOCK, 1);
    std::vector<float> x = noise(BLOCK * channels);
    std::memcpy(input.getBuffer()->data(), x.data(), x.size() * 4);
    input.getBuffer()->afterWrite(false);
    std::vector<float> keys(BLOCK);
    for (unsigned i = 0; i < BLOCK; ++i)
        keys[i] = 60.0f + 40.0f * float(i) / BLOCK; // a sweeping cut-off: coefficients per frame
    std::memcpy(pitch.getBuffer()->data(), keys.data(), keys.size() * 4);
    pitch.getBuffer()->afterWrite(false);
    // Only the first eight floats are filled, and afterWrite gets true, whereas the ports with a
    // fully written block pass false.
    for (unsigned i = 0; i < 8; ++i)
        resonance.getBuffer()->data()[i] = 0.7f;
    resonance.getBuffer()->afterWrite(true);
    filter->connectInport(0, &input);
    filter->connectInport(1, &pitch);
    filter->connectInport(2, &resonance);
    engine::Context context = contextOf(BLOCK);
    for (auto _ : state) {
        filter->process(&context);
        benchmark::DoNotOptimize(filter->getOutport(0));
    }
    // Counts samples over all channels, so 8 channels give 2048 per pass and rates compare per
    // channel.
    state.SetItemsProcessed(state.iterations() * BLOCK * channels);
}

BENCHMARK(BM_MoogLadder)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

// --- 2x upsampling of 256 mono frames ---

void BM_PolyphaseUpsampling2x(benchmark::State& state) {
    engine::test::TestEngine engine(BLOCK);
    auto up = make<engine::PolyphaseUpsamplingProcessor>(engine::portList(0), engine::portList(0), 1);
    engine::AudioOutport input(BLOCK, 1);
    std::vector<float> x = noise(BLOCK);
    std::memcpy(input.getBuffer()->data(), x.data(), x.size() * 4);
    input.getBuffer()->afterWrite(false);
    up->connectInport(0, &input);
    // The context is twice as long as the input, 512 frames against 256, to go with the level of 1
    // passed to make.
    engine::Context context = contextOf(BLOCK * 2);
    for (auto _ : state) {
        up->process(&context);
        benchmark::DoNotOptimize(up->getOutport(0));
    }
    state.SetItemsProcessed(state.iterations() * BLOCK * 2);
}

void BM_Soxr2x(benchmark::State& state) {
    std::vector<float> const in = noise(BLOCK);
    std::vector<float> out(BLOCK * 2 + 64);
    soxr_error_t error = nullptr;
    soxr_io_spec_t const io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_t resampler = soxr_create(48000, 96000, 1, &error, &io, nullptr, nullptr);
    for (auto _ : state) {
        size_t done = 0, written = 0;
        // Neither cleared nor flushed, so the passes form one continuous stream. A call may
        // deliver more or fewer frames than 512; the item count uses the nominal figure.
        soxr_process(resampler, in.data(), in.size(), &done, out.data(), out.size(), &written);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK * 2);
    soxr_delete(resampler);
}

void BM_Libsamplerate2x(benchmark::State& state) {
    std::vector<float> const in = noise(BLOCK);
    std::vector<float> out(BLOCK * 2 + 64);
    int error = 0;
    SRC_STATE* resampler = src_new(SRC_SINC_FASTEST, 1, &error);
    for (auto _ : state) {
        // Zeroing the struct leaves end_of_input at 0, so libsamplerate also treats the blocks as
        // one stream. src_ratio is output rate over input rate.
        SRC_DATA data = {};
        data.data_in = in.data();
        data.input_frames = long(in.size());
        data.data_out = out.data();
        data.output_frames = long(out.size());
        data.src_ratio = 2.0;
        src_process(resampler, &data);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK * 2);
    src_delete(resampler);
}

BENCHMARK(BM_PolyphaseUpsampling2x);
BENCHMARK(BM_Soxr2x);
BENCHMARK(BM_Libsamplerate2x);

} // namespace
