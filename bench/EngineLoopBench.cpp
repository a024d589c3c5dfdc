// The engine's block loop and the buffer arithmetic the graph runs on.
//  - Chunk loop: one 64-frame device block at 48 kHz through Engine::process with an empty graph (a root
//    without a process function): the fixed cost per block, against the 1333 us the block lasts.
//  - addTo / mulTo / madd on full stereo buffers of 256 and 1024 frames, against a plain loop over float
//    arrays (as the compiler vectorises it at -O2/-O3) and VOLK's dispatched kernels (madd as VOLK's
//    multiply followed by its add: VOLK has no multiply-add into a third array). items/s are samples.
//    Ours runs at each vector width the processor has (the engine picks AVX where there is one).
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/io/MediaManager.h"

#include <benchmark/benchmark.h>
#include <volk/volk.h>

#include <cstdlib>
#include <vector>

using namespace engine;

namespace {

// Measures the engine's cost per block with nothing to render, then the elementwise buffer
// operations that mixing relies on. The device, root node and engine classes are stubs that do
// just enough for Engine::process to run without hardware or a graph. The arithmetic rows take
// their data from Operands, which holds the same values as engine buffers and as plain arrays, so
// each variant works on equal input. The engine's own rows also hold a WidthScope, which changes
// the arithmetic width and puts the earlier one back when the row ends.
class BenchDevice : public IoDevice {
public:
    void open() override {}
    void startProcessing() override {}
    void setEngine(Engine*) override {}
    void stopProcessing() override {}
    void close() override {}
    bool isOpen() const override { return true; }
    bool isRealTime() const override { return false; }
    IoDeviceType getIoDeviceType() const override { return RENDERING_OR_DUMMY; }
    base::core::String getIoDeviceId() const override { return base::core::String("bench"); }
    base::core::String getIoDeviceFriendlyName() const override { return base::core::String("bench"); }
    double getUsedSampleRate() const override { return 48000; }
    // Must agree with the 64 frames passed to Engine::process and, at 48000 Hz, with the time step
    // in the chunk loop.
    int getUsedBlockSize() const override { return 64; }
    bool isInputPhysical(int) const override { return false; }
    int getInputLatencyInSamples(int) const override { return 0; }
    int getOutputLatencyInSamples() const override { return 0; }
    void pullInput(AudioBuffer*, int const*, int, unsigned int, unsigned int) override {}
    void pushOutput(AudioBuffer const*, int const*, int, unsigned int, unsigned int) override {}
    int getInputChannelCount() const override { return 0; }
    int getOutputChannelCount() const override { return 2; }
};

// A root with no ports and no reaction to messages, so the time measured belongs to the engine and
// not to a graph.
class EmptyRoot : public EngineNode {
public:
    Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, Outport const*) override {}
    void onMessage(unsigned int, Arguments const*) override {}
};

// Fills in what Engine leaves to its subclasses. Only the buffer size does any work, by passing
// the request to getInternalBlockSize; the other overrides return an empty result or do nothing.
class BenchEngine : public Engine {
public:
    explicit BenchEngine(IoDevice* device) : Engine(device) {}
    RealtimeRenderTask* createRealtimeRenderTask(std::vector<base::core::String>, std::vector<AudioOutport const*>,
                                                 std::vector<int>, RenderFinishedCallback*,
                                                 SampleDescription::AudioBitDepth, bool) override {
        return nullptr;
    }
    unsigned int getInternalBufferSizeToUse(unsigned int n) override {
        return unsigned(core::getInternalBlockSize(int(n)));
    }
    BeatTime getBeatTime() override { return 0; }
    void dropoutOccured() override {}
};

void BM_EngineChunkLoop_EmptyGraph_64_48k(benchmark::State& state) {
    // Declared before the engine, which gets only the raw pointer, so the device is destroyed
    // after it.
    base::core::SmartPtr<BenchDevice> device(new BenchDevice);
    BenchEngine engine(device.get());
    engine.init();
    engine.setRootNode(new EmptyRoot);
    engine.start();
    int64_t t = 0;
    for (auto _ : state) {
        engine.process(64, t);
        // Block time in nanoseconds: 64 / 48000 s is 1333333.3 ns, so the whole-number step lags
        // by a third of a nanosecond per block.
        t += 1333333;
    }
    engine.stop();
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_EngineChunkLoop_EmptyGraph_64_48k);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Three full stereo buffers of `frames` frames, and the same data as plain 32-byte-aligned arrays.
// The buffer arithmetic at one width for the scope of a benchmark.
class WidthScope {
public:
    // The width in force is read before the switch, so the destructor can restore it even if the
    // switch is refused. SkipWithError does not leave the calling benchmark: the rest of its setup
    // still runs, and the timed loop then makes no passes.
    WidthScope(benchmark::State& state, ArithmeticWidth width) : before(getArithmeticWidth()) {
        if (!setArithmeticWidth(width))
            state.SkipWithError("the processor lacks this vector width");
    }
    ~WidthScope() { setArithmeticWidth(before); }

private:
    ArithmeticWidth before;
};

// Owns its buffers and arrays through raw pointers, so it is built in place and must not be
// copied: a copy would release the same memory again. count is in samples, not frames: 256 frames
// make 512.
struct Operands {
    explicit Operands(uint32_t frames) : frames(frames), count(frames * 2) {
        for (auto& b : buffers) {
            b = AudioBuffer::create(frames, 2);
            // The values repeat every 97 samples and run from 0 to 0.096; sample 100 holds 0.003.
            // The arrays below use the same formula, so every variant computes on equal data.
            for (uint32_t i = 0; i < count; ++i)
                b->data()[i] = 0.001f * float(i % 97);
            b->afterWrite(false);
        }
        for (auto& a : arrays) {
            a = static_cast<float*>(volk_malloc(count * sizeof(float), volk_get_alignment()));
            for (uint32_t i = 0; i < count; ++i)
                a[i] = 0.001f * float(i % 97);
        }
    }
    // Each kind goes back the way it came: memory from volk_malloc needs volk_free, and the
    // buffers are released with std::free, so no AudioBuffer destructor runs.
    ~Operands() {
        for (auto* b : buffers)
            std::free(b);
        for (auto* a : arrays)
            volk_free(a);
    }
    uint32_t frames;
    uint32_t count;
    AudioBuffer* buffers[3];
    float* arrays[4];
};

template <ArithmeticWidth Width>
void BM_AddTo_Ours(benchmark::State& state) {
    // Needs a name, as an unnamed temporary would restore the old width at once. Declared ahead of
    // the operands, it stays in force until they are gone.
    WidthScope const width(state, Width);
    Operands o(uint32_t(state.range(0)));
    for (auto _ : state) {
        // The buffer methods take a length in frames, while the plain loop and VOLK take o.count
        // samples. Both cover the same data.
        o.buffers[0]->addTo(*o.buffers[1], *o.buffers[2], o.frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * o.count);
}

void BM_AddTo_PlainLoop(benchmark::State& state) {
    Operands o(uint32_t(state.range(0)));
    // __restrict promises that the three arrays do not overlap, so the compiler can vectorise
    // without checking for it at run time.
    float* __restrict d = o.arrays[0];
    float const* __restrict a = o.arrays[1];
    float const* __restrict b = o.arrays[2];
    for (auto _ : state) {
        for (uint32_t i = 0; i < o.count; ++i)
            d[i] = a[i] + b[i];
        // Makes the compiler assume that memory is read here, so the stores of each pass must
        // really happen.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * o.count);
}

void BM_AddTo_Volk(benchmark::State& state) {
    Operands o(uint32_t(state.range(0)));
    for (auto _ : state) {
        volk_32f_x2_add_32f(o.arrays[0], o.arrays[1], o.arrays[2], o.count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * o.count);
}

template <ArithmeticWidth Width>
void BM_MulTo_Ours(benchmark::State& state) {
    WidthScope const width(state, Width);
    Operands o(uint32_t(state.range(0)));
    for (auto _ : state) {
        o.buffers[0]->mulTo(*o.buffers[1], *o.buffers[2], o.frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * o.count);
}

void BM_MulTo_PlainLoop(benchmark::State& state) {
    Operands o(uint32_t(state.range(0)));
    float* __restrict d = o.arrays[0];
    float const* __restrict a = o.arrays[1];
    float const* __restrict b = o.arrays[2];
    for (auto _ : state) {
        for (uint32_t i = 0; i < o.count; ++i)
            d[i] = a[i] * b[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * o.count);
}

void BM_MulTo_Volk(benchmark::State& state) {
    Operands o(uint32_t(state.range(0)));
    for (auto _ : state) {
        volk_32f_x2_multiply_32f(o.arrays[0], o.arrays[1], o.arrays[2], o.count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * o.count);
}

template <ArithmeticWidth Width>
void BM_Madd_Ours(benchmark::State& state) {
    WidthScope const width(state, Width);
    Operands o(uint32_t(state.range(0)));
    for (auto _ : state) {
        // Accumulates into buffer 0, which is not reset between passes, so its values grow. The
        // plain loop does the same: where both factors are 0.096, each pass adds about 0.0092.
        o.buffers[0]->madd(*o.buffers[1], *o.buffers[2], o.frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * o.count);
}

void BM_Madd_PlainLoop(benchmark::State& state) {
    Operands o(uint32_t(state.range(0)));
    float* __restrict d = o.arrays[0];
    float const* __restrict a = o.arrays[1];
    float const* __restrict b = o.arrays[2];
    for (auto _ : state) {
        for (uint32_t i = 0; i < o.count; ++i)
            d[i] += a[i] * b[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * o.count);
}

void BM_Madd_Volk(benchmark::State& state) {
    Operands o(uint32_t(state.range(0)));
    for (auto _ : state) {
        // The fourth array exists for this product. Writing it to arrays[0] would destroy the
        // running sum that the next call adds to.
        volk_32f_x2_multiply_32f(o.arrays[3], o.arrays[1], o.arrays[2], o.count);
        volk_32f_x2_add_32f(o.arrays[0], o.arrays[0], o.arrays[3], o.count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * o.count);
}

BENCHMARK_TEMPLATE(BM_AddTo_Ours, ArithmeticWidth::SSE)->Arg(256)->Arg(1024);
// Arguments are frames per buffer. On a processor without AVX these rows report the error from
// WidthScope in place of a time.
BENCHMARK_TEMPLATE(BM_AddTo_Ours, ArithmeticWidth::AVX)->Arg(256)->Arg(1024);
BENCHMARK(BM_AddTo_PlainLoop)->Arg(256)->Arg(1024);
BENCHMARK(BM_AddTo_Volk)->Arg(256)->Arg(1024);
BENCHMARK_TEMPLATE(BM_MulTo_Ours, ArithmeticWidth::SSE)->Arg(256)->Arg(1024);
BENCHMARK_TEMPLATE(BM_MulTo_Ours, ArithmeticWidth::AVX)->Arg(256)->Arg(1024);
BENCHMARK(BM_MulTo_PlainLoop)->Arg(256)->Arg(1024);
BENCHMARK(BM_MulTo_Volk)->Arg(256)->Arg(1024);
BENCHMARK_TEMPLATE(BM_Madd_Ours, ArithmeticWidth::SSE)->Arg(256)->Arg(1024);
BENCHMARK_TEMPLATE(BM_Madd_Ours, ArithmeticWidth::AVX)->Arg(256)->Arg(1024);
BENCHMARK(BM_Madd_PlainLoop)->Arg(256)->Arg(1024);
BENCHMARK(BM_Madd_Volk)->Arg(256)->Arg(1024);

} // namespace
