// A buffer writer and its readers on threads of their own, processing each block at the same time as the
// engine's audio pool does, joined at every block's end: a small ring wraps often, block lengths vary so
// that write positions leave the 4-float grid, and every whole-sample block read is one piece of the
// recorded ramp, at the delay counted from the write position before or after the writer's block.
#include "model-gen/mavro_common_atoms/BufferReaderAtomClass.h"
#include "model-gen/mavro_common_atoms/BufferWriterAtomClass.h"
#include "model-gen/mavro_common_atoms/InterpolationMode.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/test/AtomTestSupport.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferAtomProcessors.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferWriterAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/SharedAudioBuffer.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace engine::test;
using namespace mvr::common_atoms;
using atomtest::madeFor;
using base::core::SmartPtr;

constexpr unsigned BLOCK = 64;
constexpr int BLOCKS = 3000;

class BufferAtomStress : public atomtest::AtomNodeFixture {
protected:
    TestEngine engine{BLOCK};
};

TEST_F(BufferAtomStress, ReadersRunningBesideTheWriterReadWholeBlocksOfTheRecording) {
    auto writer = componenttest::make<BufferWriterAtom>(BufferWriterAtomClass::getInstance());
    change([&] {
        writer->doSetChannelCount(mvr::core::ChannelCount::MONO);
        writer->doSetBufferLength(0.01); // 480 + 32: a ring of 512 floats
    });
    auto readerWith = [&](InterpolationMode* mode) {
        auto reader = componenttest::make<BufferReaderAtom>(BufferReaderAtomClass::getInstance());
        change([&] { reader->doSetInterpolationMode(mode); });
        reader->BufferReaderAtomBase::doSetBuffer(writer.get());
        return reader;
    };
    auto nearestAtom = readerWith(InterpolationMode::NEAREST);
    auto firAtom = readerWith(InterpolationMode::FIR);
    auto w = madeFor<BufferWriterAtomProcessor>(writer.get(), engine::portList(0), engine::portList());
    auto nearest = madeFor<BufferReaderAtomProcessor>(nearestAtom.get(), engine::portList(0), engine::portList(0));
    auto fir = madeFor<BufferReaderAtomProcessor>(firAtom.get(), engine::portList(0), engine::portList(0));
    ASSERT_EQ(writer->findBuffer(0)->getCapacity(), 512);
    AudioSource signal(BLOCK, 1), time(BLOCK, 1);
    time.setConstant(0.0f);
    w->connectInport(0, signal.port());
    nearest->connectInport(0, time.port());
    fir->connectInport(0, time.port());
    w->startProcessing();

    int64_t const D = int64_t(BLOCK) + 16;
    engine::Context context = makeContext(BLOCK);
    std::barrier<> sync(4); // the test thread, the writer and two readers
    bool done = false;
    auto worker = [&](engine::Processor* p) {
        for (;;) {
            sync.arrive_and_wait();
            if (done)
                return;
            p->process(&context);
            sync.arrive_and_wait();
        }
    };
    std::thread threads[] = {std::thread(worker, w.get()), std::thread(worker, nearest.get()),
                             std::thread(worker, fir.get())};
    int64_t written = 0; // samples recorded before the block
    int played = 0;
    std::string failure;
    for (int b = 0; b < BLOCKS && failure.empty(); ++b) {
        unsigned const frames = b % 5 == 0 ? BLOCK - unsigned(b % 7) : BLOCK;
        context.setLen(frames);
        std::vector<float> ramp(BLOCK);
        for (unsigned i = 0; i < frames; ++i)
            ramp[i] = float(written + int64_t(i) + 1); // sample s holds s + 1
        signal.setSamples(ramp);
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        // The readers saw the write position from before the writer's block or from after it.
        int64_t const starts[2] = {written - D, written + int64_t(frames) - D};
        engine::AudioBuffer const* o = audioOf(nearest.get());
        if (!o->isCompressed()) {
            ++played;
            bool matches = false;
            for (int64_t start : starts) {
                bool all = true;
                for (unsigned i = 0; i < frames && all; ++i) {
                    int64_t const s = start + int64_t(i);
                    all = o->data()[i] == (s >= 0 ? float(s + 1) : 0.0f);
                }
                matches = matches || all;
            }
            if (!matches)
                failure = "whole-sample block " + std::to_string(b) + " starts with " + std::to_string(o->data()[0]);
        }
        // The interpolated reader lands 8 samples later; a ramp is interpolated to within a small fraction.
        engine::AudioBuffer const* f = audioOf(fir.get());
        if (!f->isCompressed() && written > 2 * D)
            for (unsigned i = 0; i < frames && failure.empty(); ++i) {
                double const low = double(starts[0] + int64_t(i) + 9), high = double(starts[1] + int64_t(i) + 9);
                if (!(f->data()[i] >= low * 0.99 && f->data()[i] <= high * 1.01))
                    failure = "interpolated block " + std::to_string(b) + ", sample " + std::to_string(i) + ": " +
                              std::to_string(f->data()[i]);
            }
        written += frames;
    }
    done = true;
    sync.arrive_and_wait();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failure, "");
    EXPECT_GT(played, BLOCKS - 2);
}

} // namespace
