// What the time-stretching tests share: an engine that renders offline (so every stretch task runs inside
// the call that makes it) or runs its real "Audio Task" pool, a chunk context with a fixed beat step,
// WAVE files written frame by frame or made by sox and opened as sample streams through the media
// manager, and a reader that hands out scripted frames.
#pragma once

#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleStream.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/cpp/test/DspTestSupport.h"
#include "stretch/TimeStretchReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stretchtest {

constexpr int64_t QUARTER = int64_t(1) << 32;
constexpr double TWO_POW_32 = 4294967296.0;

// The value of frame i of channel c in the generated test files: exact in float, never repeating within
// a test's reach.
inline float frameValue(int64_t i, int c) {
    return float((i % 30011) - 15000) / 16384.0f + (c != 0 ? 0.25f : 0.0f);
}

// What the buffering reader's sinc interpolation gives at a 32.32 position over value(frame, c), in double:
// the 16 frames around the integer frame (none before frame 0) weighed with the table's phase row.
inline double sincSample(int64_t position, int c, std::function<float(int64_t, int)> const& value = frameValue) {
    auto const& table = engine::shared_constants::sinc_table_default;
    uint32_t const fraction = uint32_t(uint64_t(position));
    float const* row = table.entry(int(fraction >> 24));
    float const s = float((fraction >> 8) & 0xFFFF);
    int64_t const i = position >> 32;
    double sum = 0;
    for (int k = 0; k < 16; ++k) {
        int64_t const f = i - 7 + k;
        sum += double(f < 0 ? 0.0f : value(f, c)) * double(row[k] + row[16 + k] * s);
    }
    return sum;
}

// Lowers the process-wide read-underrun indicator that an earlier test in this process may have raised:
// the media manager's statistics steps, on a clock of their own.
inline void settleReadUnderrunIndicator() {
    static int64_t clock = engine::MediaManager::now() + 1000000; // ahead of every real statistics step
    for (int step = 0; step < 6; ++step)
        engine::MediaManager::runStatisticsAt(clock += 1000);
}

// The engine of the process while a test runs: 48 kHz, chunks of `chunk` frames, offline unless told.
struct EngineFixture {
    explicit EngineFixture(uint32_t chunk = 64, bool offline = true) : engine(device.get(), chunk) {
        if (!offline)
            engine.init();
        engine.renderOffline(offline);
    }
    ~EngineFixture() { engine.renderOffline(false); }

    base::core::SmartPtr<rootnodetest::RecordingDevice> device{new rootnodetest::RecordingDevice(2)};
    rootnodetest::TestEngine engine;
};

// A chunk context at 48 kHz whose beat time moves by `step` per frame.
struct Clock {
    explicit Clock(unsigned length = 64, int64_t beatStep = QUARTER / 64, bool playing = true)
        : len(length), step(beatStep) {
        context.setSampleRate(48000.0);
        context.setLen(len);
        context.setIsPlaying(playing);
        at(0);
    }
    engine::Context const* at(int64_t start) {
        beats.assign(len, 0);
        diffs.assign(len, step);
        for (unsigned s = 0; s < len; ++s)
            beats[s] = start + int64_t(s) * step;
        steady = beats;
        context.setBeatTime(start, start);
        context.setBeatTimeArray(beats.data(), beats.data(), steady.data());
        context.setBeatTimeDiffArray(diffs.data(), int64_t(len) * step);
        return &context;
    }
    // The next chunk: the iteration counts up and the beat time moves on.
    engine::Context const* next() {
        context.incrementIteration();
        return at(beats.empty() ? 0 : beats.back() + step);
    }

    unsigned len;
    int64_t step;
    engine::Context context;
    std::vector<int64_t> beats, diffs, steady;
};

// Writes a float WAVE file whose frame i of channel c is value(i, c).
inline void writeWave(std::string const& path, int64_t frames, unsigned channels, int rate,
                      std::function<float(int64_t, int)> const& value = frameValue) {
    engine::Filename const name(path.c_str());
    engine::WaveSampleFile wave;
    engine::SampleDescription d;
    d.bitDepth = engine::SampleDescription::BIT_DEPTH_FLOAT;
    d.channels = int32_t(channels);
    d.sampleRate = rate;
    wave.setDescription(d);
    wave.open(&name, 0, engine::SampleFile::WRITE);
    std::vector<float> block;
    for (int64_t start = 0; start < frames; start += 8192) {
        int64_t const n = std::min<int64_t>(8192, frames - start);
        block.resize(size_t(n) * channels);
        for (int64_t i = 0; i < n; ++i)
            for (unsigned c = 0; c < channels; ++c)
                block[size_t(i) * channels + c] = value(start + i, int(c));
        wave.writeInterleavedSamples(block.data(), unsigned(n));
    }
    wave.close();
}

// A sample stream of a file through the media manager; its blocks load when a prime location wants them
// (the media queue of a test runs its jobs at once).
struct OpenedStream {
    explicit OpenedStream(std::string const& path)
        : ref(engine::MediaManager::createMediaRef(engine::Filename(path.c_str()), 0)) {}
    engine::SampleStream* get() const { return ref->getItem()->getSampleStream(); }

    std::unique_ptr<engine::MediaRef> ref;
};

// A reader whose frame f (counted from 0) of channel c is value(f, c); reads listed in `underruns` (by
// their number, from 0) fail once.
class ScriptedReader : public mvr::core::TimeStretchReader {
public:
    explicit ScriptedReader(std::function<float(int64_t, int)> v = frameValue) : value(std::move(v)) {}

    bool read(int count, float const*& left, float const*& right) override {
        int const n = reads++;
        requests.push_back(count);
        bufferLeft.assign(size_t(count), 0.0f);
        bufferRight.assign(size_t(count), 0.0f);
        left = bufferLeft.data();
        right = bufferRight.data();
        for (int u : underruns)
            if (u == n)
                return false;
        for (int i = 0; i < count; ++i) {
            bufferLeft[size_t(i)] = value(position + i, 0);
            bufferRight[size_t(i)] = value(position + i, 1);
        }
        position += count;
        return true;
    }
    int64_t getNextTransient(int64_t, int64_t, int) override { return INT64_MAX; }
    void skip(int64_t frames) override { position += frames; }

    std::function<float(int64_t, int)> value;
    std::vector<int> underruns;
    std::vector<int> requests;
    int reads = 0;
    int64_t position = 0;
    std::vector<float> bufferLeft, bufferRight;
};

} // namespace stretchtest
