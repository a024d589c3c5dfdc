/*
 * Opens and closes the JACK client, lists the server's ports through it and passes device requests
 * on to the JackIoDevice registered here, if there is one. The callbacks get the runtime as their
 * argument: port and shutdown notices become actions queued on the host API's object manager,
 * while a buffer size goes straight to bufferSizeChanged. The library must be bound before a
 * client is opened, and the device is told to let go before the client handle is dropped in
 * destruction or after a shutdown.
 */
#include "src/main/model-cpp/preferences/jack/JackRuntime.h"

#include "base/core/Exception.h"
#include "pindra/core/ObjectManager.h"
#include "pindra/core/ObjectManagerAction.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/preferences/jack/JackAudioHostApi.h"
#include "src/main/model-cpp/preferences/jack/JackAudioIoDevice.h"
#include "src/main/model-cpp/preferences/jack/JackIoDevice.h"

#include <cstdlib>
#include <utility>

namespace mvr::preferences {

// Other clients' ports came or went: the application asks for the listing again.
class PortsChangedAction : public pindra::core::ObjectManagerAction {
public:
    explicit PortsChangedAction(JackAudioHostApi* hostApi) : mHostApi(hostApi) {}
    void execute(pindra::core::ObjectManager*) override { mHostApi->clientsOrPortsChanged(); }

private:
    // Held by smart pointer because the action runs later than the notification that created it.
    base::core::SmartPtr<JackAudioHostApi> mHostApi;
};

// Takes a server shutdown over to the object manager's thread, where the host API can drop the
// client, which JACK's own thread must not do.
class JackClientShutdownAction : public pindra::core::ObjectManagerAction {
public:
    explicit JackClientShutdownAction(JackAudioHostApi* hostApi) : mHostApi(hostApi) {}
    void execute(pindra::core::ObjectManager*) override { mHostApi->jackClientShutdown(); }

private:
    base::core::SmartPtr<JackAudioHostApi> mHostApi;
};

namespace {

struct StatusText {
    int bit;
    char const* text;
};

// The order decides which text a status with several bits shows.
constexpr StatusText STATUS_TEXTS[] = {
    {0x02, "Invalid option used"},
    {0x10, "Unable to connect to the JACK server"},
    {0x20, "Communication error with the JACK server"},
    {0x80, "Unable to load internal client"},
    {0x100, "Unable to initialize client"},
    {0x400, "Client's protocol version does not match"},
    {0x01, "Overall operation failed"},
    {0x04, "Client name is not unique"},
    {0x800, "Jack Backend Error"},
    {0x1000, "Jack Client Zombie"},
    {0x08, "Jack Server Started"},
    {0x200, "Jack SHM failure"},
};

// The object manager of the host API, or null while it belongs to none (then the notification is dropped:
// nothing may touch the model from JACK's thread).
void post(JackAudioHostApi* hostApi, pindra::core::ObjectManagerAction* action) {
    // A null host API ends in the same branch as one without an object manager.
    pindra::core::ObjectManager* manager = hostApi ? pindra::core::ObjectManager::get(hostApi) : nullptr;
    if (!manager) {
        // The action never reached a queue, so nothing else will free it.
        delete action;
        return;
    }
    manager->asyncExec(action);
}

// JACK's notification thread.
void portRegistrationCallback(JackPortId, int, void* argument) {
    // The port and whether it came or went are ignored, since the listing is asked for again as a
    // whole.
    JackAudioHostApi* hostApi = static_cast<JackRuntime*>(argument)->getHostApi();
    post(hostApi, new PortsChangedAction(hostApi));
}

// JACK's notification thread.
int bufferSizeCallback(JackFrames frames, void* argument) {
    static_cast<JackRuntime*>(argument)->bufferSizeChanged(frames);
    // Zero is success to JACK; whether a restart was requested is no error and is not passed back.
    return 0;
}

// JACK's thread; the client must not be closed from here.
void shutdownCallback(void* argument) {
    JackAudioHostApi* hostApi = static_cast<JackRuntime*>(argument)->getHostApi();
    post(hostApi, new JackClientShutdownAction(hostApi));
}

} // namespace

JackRuntime::JackRuntime(JackAudioHostApi* hostApi, JackDynamicLibrary* library)
    : mHostApi(hostApi), mLibrary(library ? library : &JackDynamicLibrary::getInstance()) {}

JackRuntime::~JackRuntime() {
    // The device can outlive the runtime through other references, so it must drop its pointer
    // before the runtime is gone, and it does so while the client is still open.
    if (mDevice)
        mDevice->forgetRuntime();
    mDevice = nullptr;
    if (mClient)
        mLibrary->jack_client_close(mClient);
    mClient = nullptr;
}

char const* JackRuntime::statusMessage(int status) {
    // With status 0x11 the entry for 0x10 comes before the one for 0x01, so the text is "Unable to
    // connect to the JACK server" and not the general failure.
    for (StatusText const& entry : STATUS_TEXTS) {
        if (status & entry.bit)
            return entry.text;
    }
    return "Unknown Jack status";
}

void JackRuntime::openClient() {
    if (mClient)
        return;
    // Binding comes before the flag is set, so an exception thrown here leaves the installed state
    // untouched.
    mLibrary->bind();
    mHostApi->setIsJackInstalled(true);
    int status = 0;
    JackClientHandle* client = mLibrary->jack_client_open(CLIENT_NAME, 0, &status);
    // On failure mClient is still null, so a later call tries again; the library stays marked as
    // installed.
    if (!client)
        throw base::core::IOException(base::core::String(statusMessage(status)));
    mClient = client;
    // JACK may change a requested name that is already taken, so the name it gave is the one to
    // compare ports with.
    char const* given = mLibrary->jack_get_client_name(client);
    mClientName = base::core::String(given ? given : CLIENT_NAME);
    // The first size reported for this client is only recorded.
    mLastBufferSize.store(0, std::memory_order_relaxed);
    mHostApi->setIsConnectedToJack(true);
    // JACK expects callbacks to be set while the client is inactive; activation comes later, with
    // the device. They receive this object, so it must not be destroyed before the client is
    // closed.
    mLibrary->jack_set_port_registration_callback(client, portRegistrationCallback, this);
    mLibrary->jack_set_buffer_size_callback(client, bufferSizeCallback, this);
    mLibrary->jack_on_shutdown(client, shutdownCallback, this);
}

void JackRuntime::closeClient() {
    if (!mClient)
        return;
    // The client name is kept, so getClientName still answers with the closed client's name.
    mLibrary->jack_client_close(mClient);
    mHostApi->setIsConnectedToJack(false);
    mClient = nullptr;
}

std::vector<base::core::String> JackRuntime::portNames(unsigned long flags) const {
    std::vector<base::core::String> names;
    if (!mClient)
        return names;
    // Null patterns match every name and type, so only the flags filter, and the client's own
    // ports are listed too. JACK returns null when nothing matches, which gives an empty list.
    char const** ports = mLibrary->jack_get_ports(mClient, nullptr, nullptr, flags);
    if (!ports)
        return names;
    for (char const** port = ports; *port; ++port)
        names.emplace_back(*port);
    // jack_free is plain free on this platform, and it is not among the bound functions.
    std::free(static_cast<void*>(ports));
    return names;
}

std::vector<base::core::String> JackRuntime::getOutputPortNames() const {
    // JACK names the direction from the port's own side: an output port is a source, which the
    // engine's inputs can be connected to.
    return portNames(JACK_PORT_IS_OUTPUT);
}

std::vector<base::core::String> JackRuntime::getInputPortNames() const {
    return portNames(JACK_PORT_IS_INPUT);
}

base::core::SmartPtr<AudioHostApiIoDevice> JackRuntime::createDevice(JackAudioIoDevice* modelDevice,
                                                                     bool transportMaster) {
    // The device is not recorded in mDevice here; until setDevice is called, the queries below
    // answer as if there were none.
    return base::core::SmartPtr<AudioHostApiIoDevice>(new JackIoDevice(this, modelDevice, transportMaster));
}

bool JackRuntime::isJackDeviceRunning() const {
    return mDevice && mDevice->isRunning();
}

void JackRuntime::reapplyJackDeviceConnections() {
    if (mDevice)
        mDevice->connectAll();
}

bool JackRuntime::isJackDeviceTransportMaster() const {
    return mDevice && mDevice->isTransportMaster();
}

void JackRuntime::setJackDeviceTransportMaster(bool master) {
    // Changes the device's flag only; taking or giving up the timebase on the server is left to
    // the two methods below. Without a device the value is dropped.
    if (mDevice)
        mDevice->setTransportMaster(master);
}

int JackRuntime::registerTimebaseMaster() {
    // The same -1 that the device returns when it has no client.
    return mDevice ? mDevice->registerTimebase() : -1;
}

void JackRuntime::releaseTimebaseMaster() {
    if (mDevice)
        mDevice->releaseTimebase();
}

void JackRuntime::forgetClientAfterShutdown() {
    if (mDevice)
        mDevice->clientShutDown();
    // A zombie: the server is gone, and closing it would wait for a server that never answers.
    mClient = nullptr;
}

bool JackRuntime::bufferSizeChanged(JackFrames frames) {
    // The swap is atomic because JACK's thread comes here while openClient may reset the value on
    // another. After a reset, reports of 512, 512 and 1024 answer false (last was 0), false
    // (unchanged) and true (restart).
    JackFrames const last = mLastBufferSize.exchange(frames, std::memory_order_relaxed);
    if (last == frames || last == 0)
        return false;
    if (mRestartRequest)
        mRestartRequest();
    else
        mvr::engine_configuration::EngineConfiguration::scheduleRestartEngine();
    return true;
}

} // namespace mvr::preferences
