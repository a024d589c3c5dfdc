// The plug-in host loop: the "main" thread with a running event loop that plug-ins expect to be created,
// edited and shown from.
//
// The loop waits in epoll on three descriptors: the X connection (events of plug-in editor windows), an
// eventfd that signals actions queued from other threads, and a 40 ms timer that drives the instances'
// idle work. Every callback is one event; runnables queued for the end of an event run when it ends.
// Threads: the constructing thread is the main thread and the only one that runs actions, X handling,
// idle work and end-of-event runnables and touches the instance list and the windows; asyncExec,
// shutdown, the tracing flag, the lock and instance lookups by id are safe from any thread (asyncExec
// also from an audio thread). It owns the X connection, the action queue, the registry of plug-in
// instances and, in a host process, the watch over the plug-ins' calls (PluginHostWatch).
// Life: PluginHost(dpiAware) opens the display (a process without one ends with status 1 or 2) and
// becomes the process's instance -> run() until shutdown() -> destroy. Actions still queued when the
// loop stops are not run.
#pragma once

#include "base/core/ConcurrentQueue.h"
#include "base/core/Epoll.h"
#include "base/core/Mutex.h"
#include "base/core/Object.h"
#include "base/core/Semaphore.h"
#include "base/core/String.h"
#include "base/core/Thread.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/plugin/PluginHostWatch.h"
#include "src/main/cpp/plugin/PluginInstance.h"
#include "src/main/cpp/plugin/PluginObjectRegistry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

class ContextMenuInfo;
class Plugin;
class PluginHostProxyHandler;
class PluginHostRequest;
enum class PluginApiType : int32_t;

class PluginHostAction : public base::core::Object {
public:
    virtual void run() = 0;
};

class LambdaPluginHostAction : public PluginHostAction {
public:
    explicit LambdaPluginHostAction(std::function<void()> function) : mFunction(std::move(function)) {}
    // An empty function throws std::bad_function_call.
    void run() override { mFunction(); }

private:
    std::function<void()> mFunction;
};

class PluginHost : public base::core::Object {
public:
    // Queue slots: a power of two. There is no full check on the way in: more actions than this must
    // never wait at once.
    static constexpr int ACTION_QUEUE_CAPACITY = 16384;
    static constexpr int IDLE_INTERVAL_MILLISECONDS = 40;
    // The value of an atom the server could not intern.
    static constexpr xcb_atom_t MISSING_ATOM = 5;

    explicit PluginHost(bool dpiAware);
    ~PluginHost() override;

    // The process's host, null when there is none. Any thread.
    static PluginHost* getInstance() noexcept;

    // Sample rate 44,100, block size 256, device type 0 and "Dummy" as device identifier and name.
    void defaultInit();
    void setSampleRateAndBlockSize(int sampleRate, int blockSize);
    void setIoDeviceInfo(engine::IoDevice::IoDeviceType type, base::core::String const& identifier,
                         base::core::String const& name);
    int getSampleRate() const noexcept { return mSampleRate; }
    int getBlockSize() const noexcept { return mBlockSize; }
    engine::IoDevice::IoDeviceType getIoDeviceType() const noexcept { return mIoDeviceType; }
    base::core::String const& getIoDeviceIdentifier() const noexcept { return mIoDeviceIdentifier; }
    base::core::String const& getIoDeviceName() const noexcept { return mIoDeviceName; }
    bool isDPIAware() const noexcept { return mDPIAware; }

    // Any thread.
    void setTracing(bool tracing) noexcept { mTracing.store(tracing, std::memory_order_relaxed); }
    bool isTracing() const noexcept { return mTracing.load(std::memory_order_relaxed); }

    // Main thread: runs the loop until shutdown() is seen.
    void run();
    // Any thread: the loop ends at the latest at its next 40 ms tick.
    void shutdown() noexcept { mStop.store(true, std::memory_order_release); }

    // Any thread, audio threads included: queues the action for the main thread. Allocation-free apart
    // from the action itself.
    void asyncExec(base::core::SmartPtr<PluginHostAction> const& action);
    void asyncExec(std::function<void()> function);
    // At once on the main thread, else queued.
    void execOnMainThread(base::core::SmartPtr<PluginHostAction> const& action);

    // Main thread: writes "PluginHost: Run " and the request's text while tracing, then executes it.
    void runRequest(PluginHostRequest* request);
    // Any thread: where a proxy or a host program's request reader hands each request. It is queued for
    // the main thread, which runs the requests one at a time in arrival order; a created-context-menu
    // request is not queued (the main thread is waiting for it): its menu goes into the pending-menu slot
    // and the context-menu semaphore is posted, on the calling thread.
    void postToHost(base::core::SmartPtr<PluginHostRequest> const& request);
    // The host's lock (recursive; any thread): guards the plug-ins' run-loop registrations.
    base::core::RecursiveMutex& getLock() const noexcept { return mLock; }
    // The pending-menu slot: filled by postToHost, taken (and emptied) by the main thread once the
    // semaphore has been posted.
    void setPendingContextMenu(ContextMenuInfo* menu);
    base::core::SmartPtr<ContextMenuInfo> takePendingContextMenu();

    // Modules (main thread): a module loaded once per standard and path stays for the host's life.
    // Both throw the loader's or the adapter's PluginException.
    Plugin* getPlugin(PluginApiType apiType, base::core::String const& path);
    // Loads the module if needed, creates and opens the instance and registers it under id. A negative id, or
    // one in use, throws a PluginException before anything is loaded.
    PluginInstance* createPluginInstance(int id, PluginApiType apiType, base::core::String const& path,
                                         base::core::String const& deviceId);
    std::vector<base::core::SmartPtr<Plugin>> const& getPlugins() const noexcept { return mPlugins; }

    // Main thread, once: a host process's watch over its plug-ins' calls from now on, which ends the process
    // (after `hung`) when one of them has not returned within its bound (see PluginHostWatch; a test build of a
    // host program shortens the long bound). The engine's own host has none.
    void startWatch(std::function<void()> hung,
                    int userCallBoundMilliseconds = PluginHostWatch::USER_CALL_TIMEOUT_MILLISECONDS);
    PluginHostWatch* getWatch() const noexcept { return mWatch.get(); }

    // The in-process proxy's handler, installed by that proxy (main thread).
    void setPluginHostProxyHandler(PluginHostProxyHandler* handler);
    PluginHostProxyHandler* getPluginHostProxyHandler() const noexcept { return mProxyHandler.get(); }

    // The context-menu round trip: the requesting side waits on the semaphore for the result slot.
    base::core::Semaphore& getContextMenuSemaphore() noexcept { return mContextMenuSemaphore; }
    void setContextMenuResult(int32_t result) noexcept { mContextMenuResult.store(result, std::memory_order_release); }
    int32_t getContextMenuResult() const noexcept { return mContextMenuResult.load(std::memory_order_acquire); }

    // Main thread: the descriptors of the loop; callbacks added here run on the main thread.
    base::core::Epoll& epoll() noexcept { return mEpoll; }

    // Main thread only.
    void runAtEndOfEvent(std::function<void()> runnable);
    void beginEvent();
    void endEvent();
    bool isProcessingEvent() const noexcept { return mEventDepth > 0; }
    bool isProcessingEventOnMainThread() const noexcept { return isMainThread() && mEventDepth > 0; }
    bool isMainThread() const noexcept { return base::core::Thread::getCurrentThreadId() == mMainThread; }

    // Instances. getPluginInstance is safe from any thread; the rest is main thread only.
    PluginObjectRegistry<PluginInstance>& getPluginInstanceRegistry() noexcept { return mInstances; }
    PluginInstance* getPluginInstance(int id) const { return mInstances.getObject(id); }
    // A worker thread's call: the instance of id, entered (PluginInstance::tryEnterFromWorker), or null when
    // it is not registered or its workers are barred; while the main thread holds its workers off for a
    // moment, the call waits. The caller leaves it (leaveFromWorker) when done.
    PluginInstance* enterPluginInstance(int id) const noexcept;
    PluginInstance* getPluginInstanceForWindowHandle(uint32_t window) const;
    void destroyPluginInstance(PluginInstance* instance);
    void showAllGUIs();
    void hideAllGUIs();
    // Idle work of every ready instance, as one event.
    void runIdleTasks();
    // Waits for the server to have handled every request sent so far, then dispatches the X events that
    // arrived, as one event (main thread; for callers that drive the host without its loop).
    void processPendingXEvents();

    // The X connection, its first screen and the interned atoms (main thread).
    xcb_connection_t* getConnection() const noexcept { return mConnection; }
    xcb_screen_t* getScreen() const noexcept { return mScreen; }
    enum Atom {
        UTF8_STRING,
        WM_PROTOCOLS,
        WM_DELETE_WINDOW,
        NET_WM_PING,
        SHUTDOWN_EVENT,
        XEMBED,
        XEMBED_INFO,
        ATOM_COUNT
    };
    xcb_atom_t getAtom(Atom atom) const noexcept { return mAtoms[atom]; }

private:
    class EventScope;

    void init();
    void internAtoms();
    void runQueuedActions();
    void runTimer();
    void runIdleWork();
    void handleXEvents();
    void handleQueuedXEvents();
    void dispatchXEvent(xcb_generic_event_t* event);
    void runEndOfEventRunnables();
    void endEventAfterException() noexcept;
    void disconnect();
    void closeDescriptor(int& fd, bool registered);
    void runAction(PluginHostAction* action);

    bool mDPIAware;
    base::core::ThreadId mMainThread;
    // Before the instances, so that the instances go first.
    std::vector<base::core::SmartPtr<Plugin>> mPlugins;
    PluginObjectRegistry<PluginInstance> mInstances;
    // After the instances, so that it stops before they go.
    std::unique_ptr<PluginHostWatch> mWatch;

    xcb_connection_t* mConnection = nullptr;
    xcb_screen_t* mScreen = nullptr;
    xcb_atom_t mAtoms[ATOM_COUNT]{};
    bool mXRegistered = false;
    bool mQueueRegistered = false;

    int mSampleRate = 44100;
    int mBlockSize = 256;
    engine::IoDevice::IoDeviceType mIoDeviceType = static_cast<engine::IoDevice::IoDeviceType>(0);
    base::core::String mIoDeviceIdentifier;
    base::core::String mIoDeviceName;

    std::atomic<bool> mTracing{false};
    std::atomic<bool> mStop{false};

    base::core::Epoll mEpoll;
    base::core::ConcurrentQueue mQueue{ACTION_QUEUE_CAPACITY};
    std::atomic<int> mQueueEventFd{-1};
    int mTimerFd = -1;

    base::core::SmartPtr<PluginHostProxyHandler> mProxyHandler;
    base::core::Semaphore mContextMenuSemaphore{0};
    // Recursive: the VST 3 run loop's registrations change under it from any thread, and closing an
    // editor ends them all while holding it.
    mutable base::core::RecursiveMutex mLock;
    base::core::Mutex mPendingContextMenuLock;
    base::core::SmartPtr<ContextMenuInfo> mPendingContextMenu;
    std::atomic<int32_t> mContextMenuResult{0};

    int32_t mEventDepth = 0;
    std::vector<std::function<void()>> mEndOfEventRunnables;
    bool mRunningEndOfEventRunnables = false;
};
