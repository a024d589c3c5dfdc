#include "src/main/cpp/plugin/PluginHost.h"

#include "src/main/cpp/plugin/Plugin.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"

#include "base/core/Assert.h"
#include "base/core/Process.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace {

std::atomic<PluginHost*> processHost{nullptr};

char const* const ATOM_NAMES[PluginHost::ATOM_COUNT] = {
    "UTF8_STRING", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PING", "SHUTDOWN_EVENT", "_XEMBED", "_XEMBED_INFO",
};

// Substructure-redirect plus structure-notify: how a window manager listens on the root window.
constexpr uint32_t PING_REPLY_EVENT_MASK = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// Ends the process at once: other threads (the model clients, the MIDI provider) still run, and the
// static destructors of an ordinary exit would pull their objects away under them. The shared audio
// memory's name is removed first, so that it does not outlive the process; its mapping stays for the audio
// threads still running.
[[noreturn]] void exitWithError(String const& message, int status) {
    base::core::getError()->writeLine(message);
    base::core::getError()->flush();
    base::core::getOut()->flush();
    PluginAudioThreadContextManager::removeName();
    std::_Exit(status);
}

// Errors without a line end, as the loop has always written them.
void writeError(char const* what) {
    base::core::getError()->writeString(String(StringBuilder(what) + base::core::getSystemError()));
    base::core::getError()->flush();
}

} // namespace

// Holds the event depth up while an event's work runs; an exception that leaves the work (or a runnable)
// takes the depth back down without running further runnables.
class PluginHost::EventScope {
public:
    explicit EventScope(PluginHost& host) : mHost(host) { mHost.beginEvent(); }
    ~EventScope() {
        if (!mEnded)
            mHost.endEventAfterException();
    }
    // A runnable that throws leaves the depth to the destructor.
    void end() {
        mHost.endEvent();
        mEnded = true;
    }

private:
    PluginHost& mHost;
    bool mEnded = false;
};

PluginHost::PluginHost(bool dpiAware)
    : mDPIAware(dpiAware), mMainThread(base::core::Thread::getCurrentThreadId()), mInstances(mMainThread, 4) {
    processHost.store(this, std::memory_order_release);
    try {
        init();
    } catch (...) {
        // No destructor runs for a host that was never made: nobody may find it any more.
        PluginHost* self = this;
        processHost.compare_exchange_strong(self, nullptr);
        int fd = mQueueEventFd.exchange(-1);
        if (fd >= 0)
            ::close(fd);
        throw;
    }
}

PluginHost::~PluginHost() {
    mWatch.reset();
    disconnect();
    closeDescriptor(mTimerFd, false);
    int queueFd = mQueueEventFd.exchange(-1);
    closeDescriptor(queueFd, false);
    PluginHost* self = this;
    processHost.compare_exchange_strong(self, nullptr);
    void* entry;
    while (mQueue.tryPop(entry))
        static_cast<PluginHostAction*>(entry)->decrementRefCount();
}

PluginHost* PluginHost::getInstance() noexcept {
    return processHost.load(std::memory_order_acquire);
}

void PluginHost::init() {
    // Plug-ins may use Xlib from their own threads; this must come before any other Xlib call.
    XInitThreads();

    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        // The loop's own source name and line, so that reports of this failure read alike everywhere.
        bool skip = false;
        if (base::core::assertionFailed(String("mQueueEventFd >= 0"),
                                        String(StringBuilder("eventfd() failed: ") + base::core::getSystemError()),
                                        "src/main/cpp/LinuxPluginHost", 55, &skip))
            base::core::breakIntoDebugger();
    }
    mQueueEventFd.store(fd);

    int screenNumber = 0;
    mConnection = xcb_connect(nullptr, &screenNumber);
    if (mConnection == nullptr)
        exitWithError(String("Could not open display"), 1);
    if (int error = xcb_connection_has_error(mConnection); error != 0)
        exitWithError(String(StringBuilder("Could not open display: ") + error), 1);
    xcb_setup_t const* setup = xcb_get_setup(mConnection);
    if (setup == nullptr)
        exitWithError(String("Error getting display setup"), 2);
    mScreen = xcb_setup_roots_iterator(setup).data;
    internAtoms();
}

void PluginHost::internAtoms() {
    xcb_intern_atom_cookie_t cookies[ATOM_COUNT];
    for (int i = 0; i < ATOM_COUNT; ++i)
        cookies[i] = xcb_intern_atom(mConnection, 0, static_cast<uint16_t>(std::strlen(ATOM_NAMES[i])), ATOM_NAMES[i]);
    for (int i = 0; i < ATOM_COUNT; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(mConnection, cookies[i], nullptr);
        if (reply != nullptr && reply->atom != XCB_ATOM_NONE) {
            mAtoms[i] = reply->atom;
        } else {
            base::core::getError()->writeLine(String(StringBuilder("Could not find XAtom: ") + ATOM_NAMES[i]));
            mAtoms[i] = MISSING_ATOM;
        }
        free(reply);
    }
}

void PluginHost::defaultInit() {
    setSampleRateAndBlockSize(44100, 256);
    setIoDeviceInfo(static_cast<engine::IoDevice::IoDeviceType>(0), String("Dummy"), String("Dummy"));
}

void PluginHost::setSampleRateAndBlockSize(int sampleRate, int blockSize) {
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
}

void PluginHost::setIoDeviceInfo(engine::IoDevice::IoDeviceType type, String const& identifier, String const& name) {
    mIoDeviceType = type;
    mIoDeviceIdentifier = identifier;
    mIoDeviceName = name;
}

void PluginHost::run() {
    QUENDA_ASSERT(isMainThread(), "the plug-in host loop runs on the thread that created the host");
    // An action's exception that ended an earlier run left the timer open and the rest registered.
    closeDescriptor(mTimerFd, true);
    if (mConnection != nullptr && !mXRegistered) {
        mEpoll.addFd(xcb_get_file_descriptor(mConnection), EPOLLIN, [this](unsigned) { handleXEvents(); });
        mXRegistered = true;
    }
    int queueFd = mQueueEventFd.load();
    if (queueFd >= 0 && !mQueueRegistered) {
        mEpoll.addFd(queueFd, EPOLLIN, [this](unsigned) { runQueuedActions(); });
        mQueueRegistered = true;
    }

    mTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (mTimerFd < 0) {
        writeError("timerfd_create() failed: ");
        disconnect();
        if (mQueueRegistered) {
            mEpoll.removeFd(queueFd);
            mQueueRegistered = false;
        }
        return;
    }
    itimerspec interval{};
    interval.it_interval.tv_nsec = IDLE_INTERVAL_MILLISECONDS * 1000000L;
    interval.it_value.tv_nsec = IDLE_INTERVAL_MILLISECONDS * 1000000L;
    timerfd_settime(mTimerFd, 0, &interval, nullptr);
    mEpoll.addFd(mTimerFd, EPOLLIN, [this](unsigned) { runTimer(); });

    while (!mStop.load(std::memory_order_acquire)) {
        mEpoll.wait(-1);
        // A reply read while waiting for something else can leave events in xcb's queue with nothing left
        // on the socket to wake the loop for them.
        if (mXRegistered && !mStop.load(std::memory_order_acquire))
            handleQueuedXEvents();
    }

    closeDescriptor(mTimerFd, true);
    queueFd = mQueueEventFd.exchange(-1);
    closeDescriptor(queueFd, mQueueRegistered);
    mQueueRegistered = false;
    disconnect();
}

void PluginHost::closeDescriptor(int& fd, bool registered) {
    if (fd < 0)
        return;
    if (registered)
        mEpoll.removeFd(fd);
    ::close(fd);
    fd = -1;
}

void PluginHost::disconnect() {
    if (mConnection == nullptr)
        return;
    if (mXRegistered) {
        mEpoll.removeFd(xcb_get_file_descriptor(mConnection));
        mXRegistered = false;
    }
    xcb_flush(mConnection);
    xcb_disconnect(mConnection);
    mConnection = nullptr;
    mScreen = nullptr;
}

void PluginHost::asyncExec(SmartPtr<PluginHostAction> const& action) {
    if (!action)
        return;
    action->incrementRefCount();
    if (!mQueue.push(action.get())) {
        // Never expected: the queue is sized for far more than can be waiting at once.
        action->decrementRefCount();
        base::core::getError()->writeLine("PluginHost: action queue is full, action dropped");
        return;
    }
    uint64_t one = 1;
    int fd = mQueueEventFd.load();
    if (write(fd, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
        writeError("write(queueEventFd) failed: ");
}

void PluginHost::asyncExec(std::function<void()> function) {
    asyncExec(SmartPtr<PluginHostAction>(new LambdaPluginHostAction(std::move(function))));
}

void PluginHost::execOnMainThread(SmartPtr<PluginHostAction> const& action) {
    if (isMainThread())
        action->run();
    else
        asyncExec(action);
}

void PluginHost::runQueuedActions() {
    uint64_t counter;
    (void)read(mQueueEventFd.load(), &counter, sizeof counter);
    void* entry;
    while (mQueue.tryPop(entry)) {
        // The queue's reference moves into the pointer, which drops it also when the action throws.
        SmartPtr<PluginHostAction> action(static_cast<PluginHostAction*>(entry));
        action->decrementRefCount();
        EventScope event(*this);
        action->run();
        event.end();
    }
}

void PluginHost::runTimer() {
    uint8_t buffer[128];
    (void)read(mTimerFd, buffer, sizeof buffer);
    runIdleTasks();
}

void PluginHost::runIdleTasks() {
    EventScope event(*this);
    runIdleWork();
    event.end();
}

void PluginHost::runIdleWork() {
    // Idle work may destroy instances, which changes the list.
    std::vector<SmartPtr<PluginInstance>> instances(mInstances.getAllObjects().begin(),
                                                    mInstances.getAllObjects().end());
    for (SmartPtr<PluginInstance> const& instance : instances) {
        if (instance->isReady() && instance->getState() != PluginInstance::DESTROYED) {
            // The tick of the plug-in's window, in which the user may be.
            MainThreadCallWatch const watch(this, instance.get(), PluginHostWatch::Bound::USER_CALL);
            instance->idle();
        }
    }
}

void PluginHost::handleXEvents() {
    EventScope event(*this);
    bool handled = false;
    while (xcb_generic_event_t* xEvent = xcb_poll_for_event(mConnection)) {
        handled = true;
        dispatchXEvent(xEvent);
        free(xEvent);
    }
    if (!handled && xcb_connection_has_error(mConnection)) {
        base::core::getError()->writeLine("xcb connection broken");
        // A closed connection stays readable: without this the loop would spin on it.
        mEpoll.removeFd(xcb_get_file_descriptor(mConnection));
        mXRegistered = false;
    }
    event.end();
}

void PluginHost::processPendingXEvents() {
    if (mConnection == nullptr)
        return;
    free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr));
    EventScope event(*this);
    while (xcb_generic_event_t* xEvent = xcb_poll_for_event(mConnection)) {
        dispatchXEvent(xEvent);
        free(xEvent);
    }
    event.end();
}

void PluginHost::handleQueuedXEvents() {
    xcb_generic_event_t* xEvent = xcb_poll_for_queued_event(mConnection);
    if (xEvent == nullptr)
        return;
    EventScope event(*this);
    do {
        dispatchXEvent(xEvent);
        free(xEvent);
    } while ((xEvent = xcb_poll_for_queued_event(mConnection)) != nullptr);
    event.end();
}

void PluginHost::dispatchXEvent(xcb_generic_event_t* event) {
    // Each is an event of the plug-in's window, which the user may be in.
    constexpr PluginHostWatch::Bound window = PluginHostWatch::Bound::USER_CALL;
    switch (event->response_type & ~0x80) {
    case XCB_UNMAP_NOTIFY: {
        auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        if (PluginInstance* instance = getPluginInstanceForWindowHandle(unmap->window)) {
            MainThreadCallWatch const watch(this, instance, window);
            instance->getWindow()->mapStateChanged(false);
        }
        break;
    }
    case XCB_MAP_NOTIFY: {
        auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (PluginInstance* instance = getPluginInstanceForWindowHandle(map->window)) {
            MainThreadCallWatch const watch(this, instance, window);
            instance->getWindow()->mapStateChanged(true);
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        PluginInstance* instance = getPluginInstanceForWindowHandle(configure->window);
        if (instance != nullptr && instance->getWindow()->isMapped()) {
            MainThreadCallWatch const watch(this, instance, window);
            instance->getWindow()->configureNotify(*configure);
        }
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type != mAtoms[WM_PROTOCOLS])
            break;
        xcb_atom_t protocol = message->data.data32[0];
        if (protocol == mAtoms[WM_DELETE_WINDOW]) {
            if (PluginInstance* instance = getPluginInstanceForWindowHandle(message->window)) {
                MainThreadCallWatch const watch(this, instance, window);
                instance->closeGUI();
            }
        } else if (protocol == mAtoms[NET_WM_PING]) {
            xcb_client_message_event_t reply = *message;
            reply.response_type = XCB_CLIENT_MESSAGE;
            reply.window = mScreen->root;
            xcb_send_event(mConnection, 0, mScreen->root, PING_REPLY_EVENT_MASK, reinterpret_cast<char const*>(&reply));
            xcb_flush(mConnection);
        }
        break;
    }
    default:
        break;
    }
}

void PluginHost::runAtEndOfEvent(std::function<void()> runnable) {
    QUENDA_ASSERT(isMainThread(), "end-of-event runnables are queued on the host's main thread");
    mEndOfEventRunnables.push_back(std::move(runnable));
}

void PluginHost::beginEvent() {
    if (mEventDepth > 0)
        runEndOfEventRunnables();
    else if (mWatch)
        mWatch->enter(PluginHostWatch::Call{nullptr, PluginHostWatch::Bound::MAIN_THREAD_CALL});
    ++mEventDepth;
}

void PluginHost::endEvent() {
    runEndOfEventRunnables();
    --mEventDepth;
    if (mEventDepth == 0 && mWatch)
        mWatch->leave(PluginHostWatch::Call{});
}

void PluginHost::endEventAfterException() noexcept {
    --mEventDepth;
    if (mEventDepth == 0 && mWatch)
        mWatch->leave(PluginHostWatch::Call{});
}

void PluginHost::runEndOfEventRunnables() {
    // A runnable that begins an event of its own must not start a second pass over the same list: the
    // pass under way also runs what is appended meanwhile.
    if (mRunningEndOfEventRunnables || mEndOfEventRunnables.empty())
        return;
    mRunningEndOfEventRunnables = true;
    struct PassEnd {
        PluginHost& host;
        ~PassEnd() {
            host.mEndOfEventRunnables.clear();
            host.mRunningEndOfEventRunnables = false;
        }
    } passEnd{*this};
    // By index and by copy: runnables appended during the pass may move the list's storage.
    for (size_t i = 0; i < mEndOfEventRunnables.size(); ++i) {
        std::function<void()> runnable = mEndOfEventRunnables[i];
        runnable();
    }
}

PluginInstance* PluginHost::enterPluginInstance(int id) const noexcept {
    // Held off for a moment by the main thread (a change of the plug-in's IO), the call waits its turn,
    // outside the registry's lock, marked in the instance as waiting, so that the watch bounds the wait as it
    // bounds the call. Only the instance it waited for takes the call as the same one (the id might have
    // another by the next try).
    PluginInstance const* waitedFor = nullptr;
    for (;;) {
        bool held = false;
        PluginInstance* instance = mInstances.enterObject(id, [&held, &waitedFor](PluginInstance& found) {
            bool const entered = found.tryEnterFromWorker(&held, &found == waitedFor);
            if (held)
                waitedFor = &found;
            return entered;
        });
        if (instance != nullptr || !held)
            return instance;
        sched_yield();
    }
}

PluginInstance* PluginHost::getPluginInstanceForWindowHandle(uint32_t window) const {
    for (PluginInstance* instance : mInstances.getAllObjects()) {
        PluginWindow* pluginWindow = instance->getWindow();
        if (pluginWindow != nullptr && pluginWindow->getWindowHandle() == window)
            return instance;
    }
    return nullptr;
}

void PluginHost::destroyPluginInstance(PluginInstance* instance) {
    QUENDA_ASSERT(isMainThread(), "plug-in instances are destroyed on the host's main thread");
    SmartPtr<PluginInstance> keep(instance);
    instance->destroy();
    // Its worker calls are watched up to here: destroy waits for the one inside.
    if (mWatch)
        mWatch->forgetInstance(instance);
    mInstances.removeObject(instance->getId());
}

void PluginHost::showAllGUIs() {
    for (PluginInstance* instance : mInstances.getAllObjects()) {
        MainThreadCallWatch const watch(this, instance, PluginHostWatch::Bound::USER_CALL);
        instance->showGUI();
    }
}

void PluginHost::hideAllGUIs() {
    for (PluginInstance* instance : mInstances.getAllObjects()) {
        MainThreadCallWatch const watch(this, instance, PluginHostWatch::Bound::USER_CALL);
        instance->hideGUI();
    }
}

void PluginHost::runRequest(PluginHostRequest* request) {
    if (isTracing())
        base::core::getOut()->writeLine(String(StringBuilder("PluginHost: Run ") + request->asString()));
    request->execute(this);
}

void PluginHost::postToHost(SmartPtr<PluginHostRequest> const& request) {
    if (!request)
        return;
    if (request->getType() == PluginHostRequest::CREATED_CONTEXT_MENU) {
        setPendingContextMenu(static_cast<CreatedContextMenuRequest*>(request.get())->getMenu());
        mContextMenuSemaphore.release(1);
        return;
    }
    SmartPtr<PluginHostRequest> queued = request;
    asyncExec([this, queued] { runRequest(queued.get()); });
}

void PluginHost::setPendingContextMenu(ContextMenuInfo* menu) {
    base::core::LockGuard guard(mPendingContextMenuLock);
    mPendingContextMenu = menu;
}

SmartPtr<ContextMenuInfo> PluginHost::takePendingContextMenu() {
    base::core::LockGuard guard(mPendingContextMenuLock);
    return std::move(mPendingContextMenu);
}

void PluginHost::startWatch(std::function<void()> hung, int userCallBoundMilliseconds) {
    QUENDA_ASSERT(isMainThread() && !mWatch, "a host's watch starts once, on its main thread");
    mWatch = std::make_unique<PluginHostWatch>(std::move(hung), userCallBoundMilliseconds);
}

void PluginHost::setPluginHostProxyHandler(PluginHostProxyHandler* handler) {
    mProxyHandler = handler;
}

Plugin* PluginHost::getPlugin(PluginApiType apiType, String const& path) {
    PluginApi* api = PluginApi::getForApiType(apiType);
    for (SmartPtr<Plugin> const& plugin : mPlugins) {
        if (plugin->getApi() == api && plugin->getPath() == path)
            return plugin.get();
    }
    SmartPtr<Plugin> plugin(api->loadPlugin(this, path));
    if (!plugin)
        return nullptr;
    mPlugins.push_back(plugin);
    return plugin.get();
}

PluginInstance* PluginHost::createPluginInstance(int id, PluginApiType apiType, String const& path,
                                                 String const& deviceId) {
    QUENDA_ASSERT(isMainThread(), "plug-in instances are created on the host's main thread");
    // Refused before anything is made: the registry takes no such id, and an instance that it does not hold
    // would go with its last reference while the watch still looked at it.
    if (id < 0)
        throw PluginException(String(StringBuilder("Invalid plugin instance id ") + id));
    if (getPluginInstance(id) != nullptr)
        throw PluginException(String(StringBuilder("Plugin instance id ") + id + " is already in use"));
    Plugin* plugin = getPlugin(apiType, path);
    if (plugin == nullptr)
        throw PluginException(String(StringBuilder("Could not load plug-in ") + path));
    SmartPtr<PluginInstance> instance(plugin->createInstance(id, deviceId));
    instance->open();
    mInstances.putObject(id, instance.get());
    if (mWatch)
        mWatch->watchInstance(instance.get());
    return instance.get();
}
