#include "src/main/cpp/plugin/PluginHostWatch.h"

#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginInstance.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <algorithm>

using base::core::String;
using base::core::StringBuilder;

namespace {

// Above the host's own threads but the audio ones: late by a scheduling round at worst on a busy machine.
constexpr base::core::Thread::ThreadPriority WATCH_PRIORITY = 2;

} // namespace

class PluginHostWatch::WatchThread : public base::core::Thread {
public:
    explicit WatchThread(PluginHostWatch& watch) : Thread(String("call-watch"), WATCH_PRIORITY), mWatch(watch) {}
    void run() override { mWatch.run(); }

private:
    PluginHostWatch& mWatch;
};

PluginHostWatch::PluginHostWatch(std::function<void()> hung) : mHung(std::move(hung)) {
    mThread = new WatchThread(*this);
    mThread->start();
}

PluginHostWatch::~PluginHostWatch() {
    {
        std::lock_guard<std::mutex> guard(mLock);
        mStop = true;
    }
    mStopping.notify_all();
    mThread->join();
}

PluginHostWatch::Call PluginHostWatch::enter(Call call) {
    std::lock_guard<std::mutex> guard(mLock);
    Call const earlier = mCall;
    mCall = call;
    mCallSince = std::chrono::steady_clock::now();
    mCallReported = false;
    return earlier;
}

void PluginHostWatch::leave(Call earlier) {
    enter(earlier);
}

void PluginHostWatch::watchInstance(PluginInstance* instance) {
    std::lock_guard<std::mutex> guard(mLock);
    mInstances.push_back(instance);
}

void PluginHostWatch::forgetInstance(PluginInstance* instance) {
    std::lock_guard<std::mutex> guard(mLock);
    std::erase(mInstances, instance);
}

void PluginHostWatch::run() {
    std::unique_lock<std::mutex> guard(mLock);
    while (!mStop) {
        mStopping.wait_for(guard, std::chrono::milliseconds(PluginHost::IDLE_INTERVAL_MILLISECONDS));
        if (mStop)
            return;
        auto const now = std::chrono::steady_clock::now();
        checkMainThread(now);
        for (PluginInstance* instance : mInstances) {
            if (instance->watchWorkerCalls(now)) {
                instance->writeHungCallLine("audio", PluginInstance::WORKER_CALL_TIMEOUT_MILLISECONDS);
                mHung();
            }
        }
    }
}

void PluginHostWatch::checkMainThread(std::chrono::steady_clock::time_point now) {
    if (mCall.boundMilliseconds == NO_BOUND || mCallReported ||
        now - mCallSince < std::chrono::milliseconds(mCall.boundMilliseconds))
        return;
    mCallReported = true;
    if (mCall.instance != nullptr) {
        mCall.instance->writeHungCallLine("main", mCall.boundMilliseconds);
    } else {
        base::core::getError()->writeLine(String(StringBuilder("PluginHost: The main thread did not return from ") +
                                                 "an event within " + mCall.boundMilliseconds / 1000 + " seconds"));
    }
    mHung();
}

MainThreadCallWatch::MainThreadCallWatch(PluginHost* host, PluginInstance* instance, int boundMilliseconds)
    : mWatch(host != nullptr ? host->getWatch() : nullptr) {
    if (mWatch != nullptr)
        mEarlier = mWatch->enter(PluginHostWatch::Call{instance, boundMilliseconds});
}

MainThreadCallWatch::~MainThreadCallWatch() {
    if (mWatch != nullptr)
        mWatch->leave(mEarlier);
}
