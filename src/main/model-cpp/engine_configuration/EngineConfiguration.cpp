/*
 * Keeps the engine in step with the configuration the application sends: settings go into atomics
 * for other threads, and the active document id decides whether the audio device is closed, opened
 * alone, or opened with a document client. That decision is taken in
 * connectToActiveDocumentOrOpenDeviceOrCloseDevice, which init, a changed id, a refused login and
 * a finished disconnect all reach. Switching documents is asynchronous: the old client is stopped,
 * and the next connection waits until the old document reports its deletion. The open device, the
 * document client and the two remembered service ids are the state these steps share.
 */
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"

#include "app/engine/EngineConfigurationClient.h"
#include "app/engine/EngineDocumentClient.h"
#include "app/engine/MavroEngine.h"
#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/SharedMemory.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/Thread.h"
#include "pindra/client/Client.h"
#include "pindra/core/ObjectManager.h"
#include "pindra/core/Runnable.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/engine_configuration/DrevanoSettings.h"
#include "src/main/model-cpp/preferences/AudioHostApi.h"
#include "src/main/model-cpp/preferences/AudioPreferences.h"
#include "src/main/model-cpp/preferences/Preferences.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <iostream>

namespace mvr::engine_configuration {

using base::core::IOException;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;
using mvr::core::EngineDocumentClient;

namespace {

// Set by init and cleared by the destructor; it holds no reference, so it does not keep the
// configuration alive.
std::atomic<EngineConfiguration*> instance{nullptr};

// Read on the audio thread (metronome, partial notes, recording offset) and at plug-in host start-up.
std::atomic<int32_t> recordingOffset{0};
std::atomic<bool> metronomeDuringPreRoll{false};
std::atomic<bool> traceInPluginHost{false};
std::atomic<bool> debugPluginHost{false};
std::atomic<bool> partialNotes{false};
std::atomic<bool> connectedHardwareChangedFlag{false};

// The audio thread reads these copies and must not block, so a platform that would implement them
// with a lock is refused at build time.
static_assert(std::atomic<int32_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

} // namespace

EngineConfiguration::EngineConfiguration() = default;

EngineConfiguration::~EngineConfiguration() {
    EngineConfiguration* self = this;
    // Clears the pointer just when it still names this object. If a second configuration has
    // already run init, destroying the first leaves the second in place.
    instance.compare_exchange_strong(self, nullptr);
}

EngineConfiguration* EngineConfiguration::getInstance() noexcept {
    return instance.load();
}

// The order matters: the last call may start the audio device, and by then the instance and the
// copied settings must already be in place for the threads that read them.
void EngineConfiguration::init() {
    instance.store(this);
    publishSettings();
    connectToActiveDocumentOrOpenDeviceOrCloseDevice();
}

// The whole-object counterpart of the setters below: a setting that gains a copy must be stored
// both here and in its setter. Relaxed order is enough for the atomics because each value stands
// alone and no other data is handed over through it.
void EngineConfiguration::publishSettings() {
    recordingOffset.store(getRecordingCorrectionOffset(), std::memory_order_relaxed);
    mvr::core::setShouldCheckDocumentInvariants(getShouldCheckDocumentInvariants());
    base::core::ARE_ASSERTIONS_ENABLED = getAreEngineAssertionsEnabled();
    metronomeDuringPreRoll.store(getAlwaysPlayMetronomeDuringPreRoll(), std::memory_order_relaxed);
    partialNotes.store(getPlayPartialNotes(), std::memory_order_relaxed);
    traceInPluginHost.store(getShouldTraceInPluginHost(), std::memory_order_relaxed);
    setMainThreadPluginHostTracing(getShouldTraceInPluginHost());
    debugPluginHost.store(getShouldDebugPluginHost(), std::memory_order_relaxed);
    // The stretch settings that came with the configuration are in force from the start.
    if (DrevanoSettings* settings = getDrevanoSettings())
        settings->publishEngineSettings();
}

void EngineConfiguration::doSetActiveDocumentServiceId(int32_t activeDocumentServiceId) {
    EngineConfigurationBase::doSetActiveDocumentServiceId(activeDocumentServiceId);
    base::core::getOut()->writeLine(String(StringBuilder("Set active project to ") + activeDocumentServiceId));
    // The application names a document again: a refused one may be asked once more.
    mRefusedServiceId = 0;
    // With a client present, this call never connects directly. A connected client is compared
    // with the new id at once; one still connecting is left alone, and
    // engineConnectedToDocumentClient makes the comparison later.
    if (mDocumentClient) {
        // A connecting client is checked once its engine has connected.
        if (mDocumentClient->getEngine() != nullptr)
            checkConnectedToCorrectDocument();
        return;
    }
    // While an old document is still being deleted, just the id is stored. If the id goes from 5
    // to 7 and then to 9 before document 5 is gone, disconnectedFromDocument reads 9 and connects
    // that; 7 is skipped.
    if (mDisconnectingServiceId == -1)
        connectToActiveDocumentOrOpenDeviceOrCloseDevice();
}

void EngineConfiguration::doSetRecordingCorrectionOffset(int32_t recordingCorrectionOffset) {
    EngineConfigurationBase::doSetRecordingCorrectionOffset(recordingCorrectionOffset);
    recordingOffset.store(recordingCorrectionOffset, std::memory_order_relaxed);
}

void EngineConfiguration::doSetAlwaysPlayMetronomeDuringPreRoll(bool alwaysPlayMetronomeDuringPreRoll) {
    EngineConfigurationBase::doSetAlwaysPlayMetronomeDuringPreRoll(alwaysPlayMetronomeDuringPreRoll);
    metronomeDuringPreRoll.store(alwaysPlayMetronomeDuringPreRoll, std::memory_order_relaxed);
}

// The settings are read back through the getter. When there is no settings object, nothing is
// published and the workers keep the values last stored.
void EngineConfiguration::doSetDrevanoSettings(DrevanoSettings* drevanoSettings) {
    EngineConfigurationBase::doSetDrevanoSettings(drevanoSettings);
    // A replacement object's values take effect as a whole, like those read with the configuration.
    if (DrevanoSettings* settings = getDrevanoSettings())
        settings->publishEngineSettings();
}

void EngineConfiguration::doSetShouldDetectEngineMemoryLeaks(bool shouldDetectEngineMemoryLeaks) {
    EngineConfigurationBase::doSetShouldDetectEngineMemoryLeaks(shouldDetectEngineMemoryLeaks);
}

void EngineConfiguration::doSetShouldCheckDocumentInvariants(bool shouldCheckDocumentInvariants) {
    EngineConfigurationBase::doSetShouldCheckDocumentInvariants(shouldCheckDocumentInvariants);
    mvr::core::setShouldCheckDocumentInvariants(shouldCheckDocumentInvariants);
}

void EngineConfiguration::doSetAreEngineAssertionsEnabled(bool areEngineAssertionsEnabled) {
    EngineConfigurationBase::doSetAreEngineAssertionsEnabled(areEngineAssertionsEnabled);
    base::core::ARE_ASSERTIONS_ENABLED = areEngineAssertionsEnabled;
}

void EngineConfiguration::doSetShouldTraceInPluginHost(bool shouldTraceInPluginHost) {
    EngineConfigurationBase::doSetShouldTraceInPluginHost(shouldTraceInPluginHost);
    traceInPluginHost.store(shouldTraceInPluginHost, std::memory_order_relaxed);
    setMainThreadPluginHostTracing(shouldTraceInPluginHost);
}

void EngineConfiguration::doSetShouldDebugPluginHost(bool shouldDebugPluginHost) {
    EngineConfigurationBase::doSetShouldDebugPluginHost(shouldDebugPluginHost);
    debugPluginHost.store(shouldDebugPluginHost, std::memory_order_relaxed);
}

void EngineConfiguration::doSetPlayPartialNotes(bool playPartialNotes) {
    EngineConfigurationBase::doSetPlayPartialNotes(playPartialNotes);
    partialNotes.store(playPartialNotes, std::memory_order_relaxed);
}

void EngineConfiguration::crashEngine() {
    std::raise(SIGSEGV);
}

void EngineConfiguration::connectedHardwareChanged() {
    // A sequentially consistent store is the full barrier the refresh needs.
    connectedHardwareChangedFlag.store(true, std::memory_order_seq_cst);
    // Scheduled after the flag is raised, so that the refresh finds it set.
    scheduleRefreshMidiDevices();
}

bool EngineConfiguration::playPartialNotes() noexcept {
    return partialNotes.load(std::memory_order_relaxed);
}

bool EngineConfiguration::alwaysPlayMetronomeDuringPreRoll() noexcept {
    return metronomeDuringPreRoll.load(std::memory_order_relaxed);
}

int32_t EngineConfiguration::getRecordingOffset() noexcept {
    return recordingOffset.load(std::memory_order_relaxed);
}

bool EngineConfiguration::shouldCheckDocumentInvariants() noexcept {
    // The one process-wide switch, which the document's object manager also sets and reads.
    return mvr::core::shouldCheckDocumentInvariants();
}

bool EngineConfiguration::shouldTraceInPluginHost() noexcept {
    return traceInPluginHost.load(std::memory_order_relaxed);
}

bool EngineConfiguration::shouldDebugPluginHost() noexcept {
    return debugPluginHost.load(std::memory_order_relaxed);
}

bool EngineConfiguration::hasConnectedHardwareChanged() noexcept {
    return connectedHardwareChangedFlag.load(std::memory_order_seq_cst);
}

void EngineConfiguration::clearConnectedHardwareChanged() noexcept {
    connectedHardwareChangedFlag.store(false, std::memory_order_seq_cst);
}


// ---- the audio device and the document at run time ----

namespace {

void printLine(String const& text) {
    base::core::getOut()->writeLine(text);
}

void printError(String const& text) {
    base::core::getError()->writeLine(text);
}

// Returns null when the preferences, their audio part or a selection is absent; the callers then
// have no host API to load.
mvr::preferences::AudioHostApi* selectedHostApi(EngineConfiguration const* configuration) {
    mvr::preferences::Preferences* preferences = configuration->getPreferences();
    if (preferences == nullptr || preferences->getAudioPreferences() == nullptr)
        return nullptr;
    return preferences->getAudioPreferences()->getSelectedAudioHostApi();
}

// Run by the old document root once it has really been deleted: the next document may connect.
class AfterOldDocumentDeletedRunnable : public pindra::core::Runnable {
public:
    explicit AfterOldDocumentDeletedRunnable(EngineConfiguration* configuration) : mConfiguration(configuration) {}

    void run() override {
        printLine(String("Project disconnecting from has been deleted"));
        pindra::core::ObjectManager* manager = pindra::core::ObjectManager::get(mConfiguration.get());
        if (manager == nullptr)
            return;
        // The lambda gets its own counted reference, so the configuration stays alive until the
        // posted call has run, even if this runnable is gone by then. Posting also moves the work
        // to the configuration's object manager instead of continuing inside the document's
        // deletion.
        SmartPtr<EngineConfiguration> configuration = mConfiguration;
        manager->asyncExec([configuration] { configuration->disconnectedFromDocument(); });
    }

private:
    SmartPtr<EngineConfiguration> mConfiguration;
};

} // namespace

// Brings the loaded host API in line with the selected one. Nothing happens when they are already
// the same, and with no selection the old one is just unloaded.
void EngineConfiguration::loadAudioHostApi() {
    mvr::preferences::AudioHostApi* selected = selectedHostApi(this);
    if (selected == mLoadedHostApi)
        return;
    // The old API is unloaded and forgotten before the new one is tried. If loading then throws,
    // mLoadedHostApi stays null, so the next call sees a difference and tries again.
    if (mLoadedHostApi != nullptr) {
        mLoadedHostApi->unloadApi();
        mLoadedHostApi = nullptr;
    }
    if (selected != nullptr) {
        printLine(String("Loading audio system ..."));
        try {
            selected->loadApi();
            // A load that returns without throwing but leaves the API unloaded is turned into the
            // same exception, so both kinds of failure are recorded and rethrown in one place.
            if (!selected->isApiLoaded())
                throw IOException(String("Error loading audio system"));
        } catch (IOException const& e) {
            printError(String(StringBuilder("Error loading audio system ") + selected->getName()));
            selected->setErrorMessage(e.getMessage());
            throw;
        }
        // Removes the message an earlier failed attempt may have left on this API.
        selected->setErrorMessage(String());
        selected->getSelectableDevices();
    }
    // Recorded last, so the member never names an API whose loading failed.
    mLoadedHostApi = selected;
}

// An open device belongs to the API that is loaded now, so a new selection waits. closeIoDevice
// loads it once the device has been released.
void EngineConfiguration::selectedAudioHostApiChanged() {
    if (mOpenDevice)
        return;
    try {
        loadAudioHostApi();
    } catch (IOException const&) {
        // Reported on the host API; the next open tries again.
    }
}

// Writes the failure to the error stream and also passes the bare message to the application.
void EngineConfiguration::reportOpenFailure(String const& message) {
    printError(String(StringBuilder("Error opening audio io device: ") + message));
    engineFailedToOpenAudioDevice(message);
}

// Requires an open device. The local reference keeps it alive while the member is cleared, so
// hasOpenAudioDevice already answers false during the stop and close. Processing stops before the
// device closes.
void EngineConfiguration::releaseOpenDevice() {
    SmartPtr<engine::IoDevice> device = mOpenDevice;
    mOpenDevice = nullptr;
    device->stopProcessing();
    device->close();
}

// Each failure inside, whether from loading, creating, opening or the rate check, arrives at the
// outer handler as an IOException, is reported there once and is rethrown. Callers therefore need
// not report it again.
void EngineConfiguration::openIoDevice() {
    if (mOpenDevice)
        return;
    try {
        loadAudioHostApi();
        if (mLoadedHostApi == nullptr)
            throw IOException(String("No audio system selected"));
        printLine(String("Opening audio device ..."));
        SmartPtr<engine::IoDevice> device =
            mLoadedHostApi->createDeviceInstance(static_cast<long>(getNativeParentWindowHandle()));
        if (!device)
            throw IOException(String("Couldn't open audio device"));
        device->open();
        if (!device->isOpen())
            throw IOException(String("Audio device could not be opened"));
        auto const wholeRate = static_cast<int>(device->getUsedSampleRate());
        // The duration of one block: 480 frames at 48000 per second give 0.01 seconds. It is set
        // before startProcessing so that processing begins with the period of this device.
        base::core::THREAD_PROCESSING_PERIOD_IN_SECONDS = double(device->getUsedBlockSize()) / double(wholeRate);
        device->startProcessing();
        // Stored before the checks below, because releaseOpenDevice works on the member and the
        // application is told about a device that is already in place.
        mOpenDevice = device;
        try {
            int const rate = static_cast<int>(std::round(device->getUsedSampleRate()));
            engine::core::checkSampleRateAndBlockSize(rate, device->getUsedBlockSize());
            engineOpenedAudioDevice(rate, device->getUsedBlockSize());
        } catch (IOException const&) {
            // A device the engine cannot run on is not kept: a later open must try again rather than
            // find it open and do nothing.
            releaseOpenDevice();
            // Goes on to the outer handler, which does the reporting.
            throw;
        }
    } catch (IOException const& e) {
        reportOpenFailure(e.getMessage());
        throw;
    }
}

// The application is notified just when a device was really open. The host API is brought up to
// date in either case, which picks up a selection made while the device was in use.
void EngineConfiguration::closeIoDevice() {
    if (mOpenDevice) {
        printLine(String("Closing audio device ..."));
        releaseOpenDevice();
        engineClosedAudioDevice();
    }
    try {
        loadAudioHostApi();
    } catch (IOException const&) {
        // Reported on the host API.
    }
}

// The device comes first: without a running one no client is created, and openIoDevice has already
// reported why. An already open device is kept and used for the new document.
void EngineConfiguration::connectToActiveDocument() {
    try {
        openIoDevice();
    } catch (IOException const&) {
        return;
    }
    int32_t const serviceId = getActiveDocumentServiceId();
    printLine(String(StringBuilder("Connecting to active project ") + serviceId + "..."));
    auto* configurationClient = dynamic_cast<EngineConfigurationClient*>(pindra::client::Client::get(this));
    if (configurationClient == nullptr)
        return;
    // The former client stays referenced until this method returns. The member is cleared before
    // the creation, so a failed attempt leaves no client behind and a later id change can try
    // again.
    SmartPtr<EngineDocumentClient> previous = mDocumentClient;
    mDocumentClient = nullptr;
    try {
        mDocumentClient = EngineDocumentClient::create(configurationClient, configurationClient->getServer(),
                                                       configurationClient->getPort(),
                                                       getDefinition()->getModel(), serviceId,
                                                       configurationClient->getObjectManagerThread(), this);
    } catch (IOException const& e) {
        printError(String(StringBuilder("Error creating client for active project ") + serviceId + ": " +
                          e.getMessage()));
        return;
    }
    // Started after the member is assigned, because loginRefused compares the client it is given
    // with mDocumentClient.
    mDocumentClient->start();
}

// Decides from the current id alone, so it can be called again after each change of state. The
// value 0 in mRefusedServiceId means that none is refused; it cannot match here, since id 0 has
// already returned.
void EngineConfiguration::connectToActiveDocumentOrOpenDeviceOrCloseDevice() {
    int32_t const serviceId = getActiveDocumentServiceId();
    if (serviceId == 0) {
        closeIoDevice();
        return;
    }
    // Without a document, and for a document that refused the login until the application names one
    // again, the device is only opened.
    if (serviceId == -1 || serviceId == mRefusedServiceId) {
        try {
            openIoDevice();
        } catch (IOException const&) {
            // Reported to the application.
        }
        return;
    }
    connectToActiveDocument();
}

// The application may have named another document while this client was connecting, so the
// comparison that doSetActiveDocumentServiceId put off is made now.
void EngineConfiguration::engineConnectedToDocumentClient(EngineDocumentClient* client) {
    printLine(String(StringBuilder("Connected to project ") + client->getDocumentServiceId()));
    checkConnectedToCorrectDocument();
}

// Blocks until the client has stopped; on return the caller may drop its reference.
void EngineConfiguration::stopDocumentClient(EngineDocumentClient* client) {
    client->requestStop();
    client->waitForStop();
}

// Does nothing without a client or when its document is still the active one. Otherwise it takes
// the old document down in order: the engine stops, the document is told, and the client stops
// last. The new document is not connected here but from disconnectedFromDocument.
void EngineConfiguration::checkConnectedToCorrectDocument() {
    if (!mDocumentClient || mDocumentClient->getDocumentServiceId() == getActiveDocumentServiceId())
        return;
    SmartPtr<EngineDocumentClient> client = mDocumentClient;
    int32_t const serviceId = client->getDocumentServiceId();
    printLine(String(StringBuilder("Disconnecting from project ") + serviceId + "..."));
    // Marks the disconnect as running before the client is dropped. From here on an id change
    // finds no client, and this mark is what keeps it from connecting too early.
    mDisconnectingServiceId = serviceId;
    mDocumentClient = nullptr;

    pindra::core::ObjectManager* documentManager = client->getObjectManager();
    auto* document = documentManager != nullptr ? dynamic_cast<mvr::core::MavroDocument*>(
                                                      documentManager->getRootObject())
                                                : nullptr;
    // Registered before the teardown begins, so that the document cannot be deleted before it
    // knows what to run afterwards.
    if (document != nullptr)
        document->setRunnableToRunAfterDocumentIsDeleted(new AfterOldDocumentDeletedRunnable(this));
    if (mvr::core::MavroEngine* engine = client->getEngine()) {
        // The engine must have stopped before the node manager is told that the audio thread no
        // longer drains, and both come before the document's afterEngineStopped.
        engine->stop();
        engine->getNodeManager()->setAudioThreadDrains(false);
    }
    if (document != nullptr)
        document->afterEngineStopped();
    else
        base::core::engineSharedMemoryClient = nullptr;
    stopDocumentClient(client.get());
    printLine(String("Stopped project client"));
    client = nullptr;
}

// The mark is reset first, so that later id changes may connect again. The id is then read afresh
// and may differ from the one that caused the disconnect.
void EngineConfiguration::disconnectedFromDocument() {
    printLine(String(StringBuilder("Disconnected from project ") + mDisconnectingServiceId));
    mDisconnectingServiceId = -1;
    connectToActiveDocumentOrOpenDeviceOrCloseDevice();
}

void EngineConfiguration::loginRefused(EngineDocumentClient* client) {
    printError(String(StringBuilder("Login refused for project ") + client->getDocumentServiceId()));
    // The id is remembered before the decision at the end. If document 7 refuses and 7 is still
    // active, that call opens the device without a document instead of asking again at once. When
    // the application sends 7 once more, the setter resets the memory and the login is retried.
    if (mDocumentClient.get() == client) {
        mRefusedServiceId = client->getDocumentServiceId();
        SmartPtr<EngineDocumentClient> refused = mDocumentClient;
        mDocumentClient = nullptr;
        stopDocumentClient(refused.get());
    }
    connectToActiveDocumentOrOpenDeviceOrCloseDevice();
}

// Stops things from the outside in: the document client first, then the audio device, the media
// manager and finally the plug-in host. Steps whose object does not exist are skipped, so it also
// works when no document or device was ever opened.
void EngineConfiguration::destroyEngine() {
    if (mDocumentClient) {
        SmartPtr<EngineDocumentClient> client = mDocumentClient;
        mDocumentClient = nullptr;
        stopDocumentClient(client.get());
    }
    // The process ends after this: a device left running would be cut off in the middle of a period, and a
    // JACK client still active when its process goes leaves the server waiting for it, an xrun that every
    // other client of the server hears. The device stops (the client is deactivated) before its ports go.
    if (mOpenDevice)
        releaseOpenDevice();
    // The background sample writer joins this teardown with the recording layer.
    engine::MediaManager::quit();
    if (PluginHost* host = PluginHost::getInstance())
        host->shutdown();
}

// Does nothing when there is no configuration or it has no object manager. Otherwise the request
// is posted with a counted reference, which keeps the configuration alive until restartEngine has
// run.
void EngineConfiguration::scheduleRestartEngine() {
    EngineConfiguration* configuration = getInstance();
    if (configuration == nullptr)
        return;
    pindra::core::ObjectManager* manager = pindra::core::ObjectManager::get(configuration);
    if (manager == nullptr)
        return;
    SmartPtr<EngineConfiguration> held(configuration);
    manager->asyncExec([held] { held->restartEngine(); });
}

void EngineConfiguration::audioCallbackThreadDied() {
    mvr::core::MavroEngine::audioCallbackThreadDied();
}

// Without a plug-in host there is nothing to switch; the setting is still kept in the atomic that
// shouldTraceInPluginHost reads.
void EngineConfiguration::setMainThreadPluginHostTracing(bool trace) {
    if (PluginHost* host = PluginHost::getInstance())
        host->setTracing(trace);
}

} // namespace mvr::engine_configuration
