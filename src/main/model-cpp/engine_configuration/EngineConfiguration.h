// The process's engine configuration. Settings that other threads read are copied into process-wide
// atomics by the hooks and by init(). At run time it loads the selected audio host API, opens and closes
// the audio device, connects the document the application names as active (and disconnects one that no
// longer is), and tears the engine down when the application goes away. Object-manager thread only, but
// for the static readers of the copies, which any thread (the audio thread included) may call, and the
// operations marked otherwise.
#pragma once

#include "model-gen/mavro_engine_configuration/EngineConfigurationBase.h"
#include "src/main/model-cpp/preferences/AudioHostApiLoading.h"

#include <cstdint>

namespace engine {
class IoDevice;
}

namespace mvr::core {
class EngineDocumentClient;
}

namespace mvr::preferences {
class AudioHostApi;
}

namespace mvr::engine_configuration {

class EngineConfiguration : public EngineConfigurationBase, public mvr::preferences::AudioHostApiLoading {
public:
    EngineConfiguration();
    ~EngineConfiguration() override;

    // The object once init() has run on it; null before and after it is destroyed.
    static EngineConfiguration* getInstance() noexcept;

    // Makes this the process's configuration, copies the settings other threads read, and acts on
    // "active_document_service_id".
    void init();

    void doSetActiveDocumentServiceId(int32_t activeDocumentServiceId) override;
    void doSetRecordingCorrectionOffset(int32_t recordingCorrectionOffset) override;
    void doSetAlwaysPlayMetronomeDuringPreRoll(bool alwaysPlayMetronomeDuringPreRoll) override;
    void doSetDrevanoSettings(DrevanoSettings* drevanoSettings) override;
    void doSetShouldDetectEngineMemoryLeaks(bool shouldDetectEngineMemoryLeaks) override;
    void doSetShouldCheckDocumentInvariants(bool shouldCheckDocumentInvariants) override;
    void doSetAreEngineAssertionsEnabled(bool areEngineAssertionsEnabled) override;
    void doSetShouldTraceInPluginHost(bool shouldTraceInPluginHost) override;
    void doSetShouldDebugPluginHost(bool shouldDebugPluginHost) override;
    void doSetPlayPartialNotes(bool playPartialNotes) override;

    // Raises SIGSEGV on the calling thread: the crash handler writes its report and ends the process.
    void crashEngine() override;
    // Sets the hardware-changed flag that the MIDI provider connection reads to refresh its devices.
    void connectedHardwareChanged() override;

    // Process-wide copies; any thread, no lock.
    static bool playPartialNotes() noexcept;
    static bool alwaysPlayMetronomeDuringPreRoll() noexcept;
    static int32_t getRecordingOffset() noexcept;
    static bool shouldCheckDocumentInvariants() noexcept;
    static bool shouldTraceInPluginHost() noexcept;
    static bool shouldDebugPluginHost() noexcept;
    // Set by "connected_hardware_changed"; the MIDI provider connection clears it when it refreshes.
    static bool hasConnectedHardwareChanged() noexcept;
    static void clearConnectedHardwareChanged() noexcept;

    // ---- the audio device and the document at run time (object-manager thread) ----
    bool hasOpenAudioDevice() const override { return mOpenDevice.get() != nullptr; }
    engine::IoDevice* getOpenIoDevice() const noexcept { return mOpenDevice.get(); }
    mvr::core::EngineDocumentClient* getDocumentClient() const noexcept { return mDocumentClient.get(); }
    // Loads the selected host API unless it is the loaded one; throws IOException when loading fails.
    void loadAudioHostApi() override;
    // While no device is open: loads the newly selected host API, ignoring a failure.
    void selectedAudioHostApiChanged();
    // Opens and starts the loaded host API's device unless one is open; reports and rethrows an
    // IOException.
    void openIoDevice();
    void closeIoDevice();
    void connectToActiveDocument();
    // 0 closes the device, -1 opens it without a document, any other id connects that document.
    virtual void connectToActiveDocumentOrOpenDeviceOrCloseDevice();
    void engineConnectedToDocumentClient(mvr::core::EngineDocumentClient* client);
    void loginRefused(mvr::core::EngineDocumentClient* client);
    void checkConnectedToCorrectDocument();
    void disconnectedFromDocument();
    // The service id of the document being disconnected, -1 when none.
    int32_t getDisconnectingServiceId() const noexcept { return mDisconnectingServiceId; }

    // The configuration connection was lost (its client's thread, right before the process exits):
    // stops the document client, the background writers and the main-thread plug-in host loop.
    virtual void destroyEngine();
    // Any thread: asks the application, from the object-manager thread, to restart the engine.
    static void scheduleRestartEngine();
    // Any thread: the device thread ended for good; change sets are applied where they are committed.
    static void audioCallbackThreadDied();
    // The main-thread plug-in host's trace setting follows "should_trace_in_plugin_host".
    virtual void setMainThreadPluginHostTracing(bool trace);

private:
    void publishSettings();
    void reportOpenFailure(base::core::String const& message);
    void releaseOpenDevice();
    void stopDocumentClient(mvr::core::EngineDocumentClient* client);

    mvr::preferences::AudioHostApi* mLoadedHostApi = nullptr;
    base::core::SmartPtr<engine::IoDevice> mOpenDevice;
    base::core::SmartPtr<mvr::core::EngineDocumentClient> mDocumentClient;
    int32_t mDisconnectingServiceId = -1;
    // The document whose login was refused; not asked again until the application names a document anew.
    int32_t mRefusedServiceId = 0;
};

} // namespace mvr::engine_configuration
