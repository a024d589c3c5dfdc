// The engine program's output as a JACK client of a test hears it, on a JACK server that the test starts
// (jacktest::JackServer, jackd with its dummy driver): the peak of every period over all the client's
// channels, and, when asked for, every frame of each channel from the moment the test arms the keeping,
// with the server's xruns while it keeps. A client late for its cycle (the engine, or this one) is an
// xrun: the server's cycles go on without the period the late client missed, so the frames kept can lack
// a period of the engine's output, and with it whatever sounded there (a metronome's click is shorter
// than a period). A client that hears a late one misses the same cycles (the server runs it after what it
// hears): its periods follow the engine's blocks, late or not, and only the server's frame time counts the
// cycles that went by.
#pragma once

#include "src/main/model-cpp/preferences/test/JackServerTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

class Capture {
public:
    static constexpr int ROOM = 1 << 16;

    // A client "capture" with `channels` input ports ("in-L" and "in-R" for two, else "in-1" on) and
    // `outputs` output ports that play silence ("out-1" on); from keepFrames() on it keeps up to
    // `keptFrames` frames of every channel.
    explicit Capture(int channels = 2, size_t keptFrames = 0, int outputs = 0)
        : mPeaks(new std::atomic<float>[ROOM]), mRoom(keptFrames) {
        for (int c = 0; c < channels; ++c) {
            mNames.push_back(channels == 2 ? (c == 0 ? "in-L" : "in-R") : "in-" + std::to_string(c + 1));
            mKept.emplace_back(keptFrames, 0.0f);
        }
        mPorts.assign(size_t(channels), nullptr);
        int status = 0;
        // 0x01: JackNoStartServer.
        mClient = jacktest::jack().jack_client_open("capture", 0x01, &status);
        if (!mClient)
            return;
        bool registered = true;
        for (int c = 0; c < channels; ++c) {
            mPorts[size_t(c)] = jacktest::jack().jack_port_register(mClient, mNames[size_t(c)].c_str(),
                                                                    "32 bit float mono audio", 0x1, 0);
            registered = registered && mPorts[size_t(c)] != nullptr;
        }
        for (int o = 0; o < outputs; ++o) {
            mOutputs.push_back(jacktest::jack().jack_port_register(mClient, ("out-" + std::to_string(o + 1)).c_str(),
                                                                   "32 bit float mono audio", 0x2, 0));
            registered = registered && mOutputs.back() != nullptr;
        }
        jacktest::jack().jack_set_process_callback(mClient, &Capture::process, this);
        // Not among the functions the engine binds: looked up in the library the engine loaded.
        using XrunCallback = int (*)(void*);
        using SetXrunCallback = int (*)(mvr::preferences::JackClientHandle*, XrunCallback, void*);
        void* library = dlopen("libjack.so.0", RTLD_NOW | RTLD_NOLOAD);
        auto set = library ? reinterpret_cast<SetXrunCallback>(dlsym(library, "jack_set_xrun_callback")) : nullptr;
        registered = registered && set && set(mClient, &Capture::xrun, this) == 0;
        mLastFrameTime = library ? reinterpret_cast<LastFrameTime>(dlsym(library, "jack_last_frame_time")) : nullptr;
        registered = registered && mLastFrameTime != nullptr;
        if (library)
            dlclose(library);
        mActive = registered && jacktest::jack().jack_activate(mClient) == 0;
    }
    ~Capture() {
        if (mClient)
            jacktest::jack().jack_client_close(mClient);
    }
    Capture(Capture const&) = delete;
    Capture& operator=(Capture const&) = delete;

    bool isActive() const { return mActive; }
    mvr::preferences::JackClientHandle* client() const { return mClient; }
    // Connects the sources to the client's ports, in their order.
    bool connect(std::vector<std::string> const& sources) {
        bool all = sources.size() <= mNames.size();
        for (size_t c = 0; all && c < sources.size(); ++c)
            all = jacktest::jack().jack_connect(mClient, sources[c].c_str(), ("capture:" + mNames[c]).c_str()) == 0;
        return all;
    }
    bool connect(std::string const& left, std::string const& right) { return connect({left, right}); }
    int periods() const { return mPeriods.load(); }
    // The server's cycles from the client's first period to its last one: the periods it played and the cycles
    // it missed between them (while the server keeps its period size).
    int cycles() const { return mCycles.load(); }
    float peak(int period) const { return mPeaks[period].load(); }
    // The first period in [from, to) whose peak is at least `level`; -1 when none.
    int firstAtLeast(int from, int to, float level) const {
        for (int period = std::max(from, 0); period < std::min(to, periods()); ++period)
            if (peak(period) >= level)
                return period;
        return -1;
    }
    // Keeps every frame from the next period on.
    void keepFrames() { mKeeping.store(true); }
    // The frames kept so far.
    size_t keptFrames() const { return mKeptFrames.load(); }
    // The xruns the server reported since keepFrames(): each may have cost the kept frames a period.
    int xrunsWhileKeeping() const { return mXruns.load(); }
    // The xruns the server reported since the client's activation.
    int xruns() const { return mAllXruns.load(); }
    // The frames of a channel kept so far.
    std::vector<double> channel(int c) const {
        size_t const frames = keptFrames();
        std::vector<float> const& kept = mKept[size_t(c)];
        return std::vector<double>(kept.begin(), kept.begin() + long(frames));
    }

private:
    static int process(mvr::preferences::JackFrames frames, void* argument) {
        auto* self = static_cast<Capture*>(argument);
        float loudest = 0;
        size_t const at = self->mKeptFrames.load(std::memory_order_relaxed);
        bool const keep = self->mKeeping.load(std::memory_order_relaxed) && at + frames <= self->mRoom;
        for (mvr::preferences::JackPortHandle* port : self->mOutputs)
            std::memset(jacktest::jack().jack_port_get_buffer(port, frames), 0, frames * sizeof(float));
        for (size_t c = 0; c < self->mPorts.size(); ++c) {
            auto const* in = static_cast<float const*>(jacktest::jack().jack_port_get_buffer(self->mPorts[c], frames));
            for (mvr::preferences::JackFrames f = 0; f < frames; ++f)
                loudest = std::max(loudest, std::fabs(in[f]));
            if (keep)
                std::memcpy(self->mKept[c].data() + at, in, frames * sizeof(float));
        }
        if (keep)
            self->mKeptFrames.store(at + frames, std::memory_order_release);
        // The frame time of the cycle's start, wrapping at 2^32.
        uint32_t const start = self->mLastFrameTime(self->mClient);
        if (self->mPeriods.load(std::memory_order_relaxed) == 0)
            self->mFirstFrameTime = start;
        self->mCycles.store(int((start - self->mFirstFrameTime) / frames) + 1, std::memory_order_release);
        int const period = self->mPeriods.load(std::memory_order_relaxed);
        if (period < ROOM) {
            self->mPeaks[period].store(loudest, std::memory_order_relaxed);
            self->mPeriods.store(period + 1, std::memory_order_release);
        }
        return 0;
    }

    // The client's notification thread.
    static int xrun(void* argument) {
        auto* self = static_cast<Capture*>(argument);
        self->mAllXruns.fetch_add(1);
        if (self->mKeeping.load())
            self->mXruns.fetch_add(1);
        return 0;
    }

    using LastFrameTime = uint32_t (*)(mvr::preferences::JackClientHandle const*);

    std::unique_ptr<std::atomic<float>[]> mPeaks;
    std::atomic<int> mPeriods{0};
    std::atomic<int> mCycles{0};
    LastFrameTime mLastFrameTime = nullptr;
    // The process thread's.
    uint32_t mFirstFrameTime = 0;
    size_t const mRoom;
    std::vector<std::string> mNames;
    std::vector<std::vector<float>> mKept;
    std::atomic<bool> mKeeping{false};
    std::atomic<size_t> mKeptFrames{0};
    std::atomic<int> mXruns{0};
    std::atomic<int> mAllXruns{0};
    mvr::preferences::JackClientHandle* mClient = nullptr;
    std::vector<mvr::preferences::JackPortHandle*> mPorts;
    std::vector<mvr::preferences::JackPortHandle*> mOutputs;
    bool mActive = false;
};

} // namespace enginetest
