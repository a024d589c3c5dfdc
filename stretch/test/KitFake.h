// A recording stand-in for the time-stretching kit: every call of every fake instance is appended to one
// log as text, CreateInstance through the replaceable factory included. Output frames are a constant.
#pragma once

#include "stretch/ElastiqueKit.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace kitfake {

inline std::string format(char const* pattern, double a = 0, double b = 0, double c = 0, double d = 0, double e = 0) {
    char text[160];
    std::snprintf(text, sizeof(text), pattern, a, b, c, d, e);
    return text;
}

struct Log {
    std::vector<std::string> calls;
    // Counted from any thread: the threaded tests make and destroy instances on several at once.
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    bool failCreate = false;
    int failProcessCall = -1; // which ProcessData call (from 0) reports an error
    int timePos = 0;          // what GetCurrentTimePos answers
    std::atomic<unsigned> mxcsrInside{0};
    std::atomic<int> processCalls{0};
    bool quiet = false; // count only, for the threaded tests
    // The threads instances were made on, in order.
    std::mutex creatorsMutex;
    std::vector<std::thread::id> creators;
};

inline Log*& current() {
    static Log* log = nullptr;
    return log;
}

class Kit final : public CElastiqueProV3If {
public:
    explicit Kit(Log& l) : log(l) {}
    ~Kit() override { ++log.destroyed; }

    void add(std::string s) {
        if (!log.quiet)
            log.calls.push_back(std::move(s));
    }
    int Reset() override {
        if (!log.quiet)
            add("Reset()");
        return 0;
    }
    int SetStereoInputMode(int mode) override {
        if (!log.quiet)
            add(format("SetStereoInputMode(%g)", mode));
        return 0;
    }
    int SetEnvelopeOrder(int order) override {
        if (!log.quiet)
            add(format("SetEnvelopeOrder(%g)", order));
        return 0;
    }
    int GetCurrentTimePos() override { return log.timePos; }
    int SetStretchPitchQFactor(float stretch, float& pitch, bool flag) override {
        if (!log.quiet)
            add(format("SetStretchPitchQFactor(%.9g,%.9g,%g)", stretch, pitch, flag));
        return 0;
    }
    int SetHold(bool hold, bool flag) override {
        if (!log.quiet)
            add(format("SetHold(%g,%g)", hold, flag));
        return 0;
    }
    int SetEnvelopeFactor(float factor) override {
        if (!log.quiet)
            add(format("SetEnvelopeFactor(%.9g)", factor));
        return 0;
    }
    int GetFramesNeeded(int n) override {
        requested = n;
        if (!log.quiet)
            add(format("GetFramesNeeded(%g)", n));
        return n / 2;
    }
    int ProcessData(float** in, int frames, float** out) override {
        (void)in;
        log.mxcsrInside = _mm_getcsr();
        if (!log.quiet)
            add(format("ProcessData(%g)", frames));
        int const call = log.processCalls++;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < requested; ++i)
                out[c][i] = 0.5f + 0.25f * float(c);
        return call == log.failProcessCall ? -1 : 0;
    }

    Log& log;
    int requested = 0;
};

inline int create(CElastiqueProV3If*& instance, int block, int channels, float rate, int mode, float quality) {
    Log& log = *current();
    if (!log.quiet)
        log.calls.push_back(format("CreateInstance(%g,%g,%.9g,%g,%.9g)", block, channels, rate, mode, quality));
    if (log.failCreate) {
        instance = nullptr;
        return -1;
    }
    ++log.created;
    {
        std::lock_guard<std::mutex> lock(log.creatorsMutex);
        log.creators.push_back(std::this_thread::get_id());
    }
    instance = new Kit(log);
    return 0;
}

// Puts the fake in place for its lifetime.
struct Installed {
    Installed() {
        current() = &log;
        previous = CElastiqueProV3If::setFactory(&create);
    }
    ~Installed() {
        CElastiqueProV3If::setFactory(previous);
        current() = nullptr;
    }
    Log log;
    CElastiqueProV3If::Factory previous;
};

} // namespace kitfake
