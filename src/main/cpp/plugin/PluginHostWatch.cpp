/*
 * Times the calls of the main thread and of each instance's worker, and ends the process when one
 * overruns. A MainThreadCallWatch scope calls enter, which stamps the time and prepares the line
 * to print, and its end restores the call before it. Meanwhile run wakes at intervals and compares
 * those records with the clock under mLock, which both sides share. An overrun leads to end, which
 * prints the prepared line and does not return.
 */
#include "src/main/cpp/plugin/PluginHostWatch.h"

#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginInstance.h"

#include "base/core/SignalSafeWrite.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <string_view>
#include <unistd.h>

using base::core::String;

namespace {

// Above the host's own threads but the audio ones: late by a scheduling round at worst on a busy machine.
constexpr base::core::Thread::ThreadPriority WATCH_PRIORITY = 2;
// Room left in a line for what follows the plug-in's name.
constexpr size_t LINE_TAIL_BYTES = 128;

// Appends to a fixed buffer, cutting what does not fit; no allocation, no lock.
class LineWriter {
public:
    LineWriter(char* text, size_t capacity, size_t& length) : mText(text), mCapacity(capacity), mLength(length) {
        mLength = 0;
    }
    void append(std::string_view part, size_t limit = SIZE_MAX) {
        // Cannot wrap below zero: no append copies more than the room left, so mLength never
        // passes mCapacity.
        size_t const room = std::min(mCapacity - mLength, limit);
        size_t const count = std::min(part.size(), room);
        std::memcpy(mText + mLength, part.data(), count);
        mLength += count;
    }
    void append(int value) {
        char digits[12];
        size_t at = sizeof digits;
        // Negating as unsigned also gives the right magnitude for the smallest int, whose negation
        // would overflow. Digits then fill from the back: -120 stores 0, 2, 1, then the sign in
        // front.
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            digits[--at] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            digits[--at] = '-';
        append(std::string_view(digits + at, sizeof digits - at));
    }

private:
    char* mText;
    size_t mCapacity;
    size_t& mLength;
};

// The backstop of the end: SIGALRM's default action ends the process, whatever a plug-in made of the signal.
void armEndBackstop() noexcept {
    // The default action is restored before the signal is unblocked, so that unblocking cannot run
    // a handler a plug-in installed.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    ::alarm(PluginHostWatch::END_BACKSTOP_SECONDS);
}

} // namespace

class PluginHostWatch::WatchThread : public base::core::Thread {
public:
    explicit WatchThread(PluginHostWatch& watch) : Thread(String("call-watch"), WATCH_PRIORITY), mWatch(watch) {}
    void run() override { mWatch.run(); }

private:
    PluginHostWatch& mWatch;
};

PluginHostWatch::PluginHostWatch(std::function<void()> hung, int userCallBoundMilliseconds)
    : mHung(std::move(hung)), mUserCallBoundMilliseconds(userCallBoundMilliseconds) {
    mThread = new WatchThread(*this);
    mThread->start();
}

PluginHostWatch::~PluginHostWatch() {
    {
        // The lock must be released again before the join, since run needs it to wake from its
        // wait and see mStop.
        std::lock_guard<std::mutex> guard(mLock);
        mStop = true;
    }
    mStopping.notify_all();
    mThread->join();
}

int PluginHostWatch::getBoundMilliseconds(Bound bound) const noexcept {
    switch (bound) {
    case Bound::MAIN_THREAD_CALL:
        return MAIN_THREAD_CALL_TIMEOUT_MILLISECONDS;
    case Bound::USER_CALL:
        return mUserCallBoundMilliseconds;
    case Bound::NONE:
        break;
    }
    // No limit rather than an expired one: checkMainThread tests for NONE before it compares
    // times.
    return 0;
}

void PluginHostWatch::formatHungCallLine(Line& line, PluginInstance const* instance, char const* thread,
                                         int milliseconds) noexcept {
    LineWriter out(line.text, Line::CAPACITY, line.length);
    if (instance != nullptr) {
        // The name gets at most 1024 - 128 = 896 bytes, so a long one cannot push out the rest of
        // the sentence.
        out.append(instance->getMisbehaviourName(), Line::CAPACITY - LINE_TAIL_BYTES);
        out.append(" is misbehaving: The call on its ");
        out.append(thread);
        out.append(" thread did not return within ");
    } else {
        out.append("PluginHost: The main thread did not return from an event within ");
    }
    // Whole seconds, rounded down: 120000 gives 120, 1500 gives 1.
    out.append(milliseconds / 1000);
    out.append(" seconds\n");
}

PluginHostWatch::Call PluginHostWatch::enter(Call call) {
    std::lock_guard<std::mutex> guard(mLock);
    Call const earlier = mCall;
    mCall = call;
    mCallSince = std::chrono::steady_clock::now();
    if (call.bound != Bound::NONE)
        formatHungCallLine(mCallLine, call.instance, "main", getBoundMilliseconds(call.bound));
    return earlier;
}

void PluginHostWatch::leave(Call earlier) {
    // The outer call gets its full bound afresh: 9 seconds into a 10 second bound, it has 10 more
    // after an inner scope ends. Its line is formatted again too, so its instance must still exist
    // here.
    enter(earlier);
}

void PluginHostWatch::watchInstance(PluginInstance* instance) {
    // The copy is built before locking, and after the swap it holds the old list, which is freed
    // only once the lock is released.
    std::vector<Watched> instances = mInstances;
    instances.push_back(Watched{instance, {}});
    formatHungCallLine(instances.back().audioLine, instance, "audio", PluginInstance::WORKER_CALL_TIMEOUT_MILLISECONDS);
    {
        std::lock_guard<std::mutex> guard(mLock);
        mInstances.swap(instances);
    }
}

void PluginHostWatch::forgetInstance(PluginInstance* instance) {
    std::vector<Watched> instances = mInstances;
    std::erase_if(instances, [instance](Watched const& watched) { return watched.instance == instance; });
    {
        // Once this lock has been held, the watch's thread can no longer reach the instance, as it
        // walks the list under the same lock.
        std::lock_guard<std::mutex> guard(mLock);
        mInstances.swap(instances);
    }
}

void PluginHostWatch::run() {
    std::unique_lock<std::mutex> guard(mLock);
    while (!mStop) {
        // Releases the lock while waiting. An early wake-up does no harm, as it only brings the
        // next check forward.
        mStopping.wait_for(guard, std::chrono::milliseconds(PluginHost::IDLE_INTERVAL_MILLISECONDS));
        if (mStop)
            return;
        auto const now = std::chrono::steady_clock::now();
        checkMainThread(now);
        for (Watched const& watched : mInstances) {
            if (watched.instance->watchWorkerCalls(now))
                end(watched.audioLine);
        }
    }
}

void PluginHostWatch::checkMainThread(std::chrono::steady_clock::time_point now) {
    if (mCall.bound == Bound::NONE || now - mCallSince < std::chrono::milliseconds(getBoundMilliseconds(mCall.bound)))
        return;
    end(mCallLine);
}

void PluginHostWatch::end(Line const& line) {
    armEndBackstop();
    // The lock is still held, so a main thread that returns just now blocks in enter and cannot
    // overwrite the line being written.
    base::core::writeWhole(STDERR_FILENO, line.text, line.length);
    if (mHung)
        mHung();
    ::_exit(1);
}

MainThreadCallWatch::MainThreadCallWatch(PluginHost* host, PluginInstance* instance, PluginHostWatch::Bound bound)
    : mWatch(host != nullptr ? host->getWatch() : nullptr) {
    if (mWatch != nullptr)
        mEarlier = mWatch->enter(PluginHostWatch::Call{instance, bound});
}

MainThreadCallWatch::~MainThreadCallWatch() {
    if (mWatch != nullptr)
        mWatch->leave(mEarlier);
}
