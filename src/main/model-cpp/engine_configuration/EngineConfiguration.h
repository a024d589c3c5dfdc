// The process's engine configuration. Settings that other threads read are copied into process-wide
// atomics by the hooks and by init(); what opening devices and serving documents means is the engine
// runtime's, reached through the virtual hooks at the end of the class. Object-manager thread only, but
// for the static readers of the copies, which any thread (the audio thread included) may call.
#pragma once

#include "model-gen/mavro_engine_configuration/EngineConfigurationBase.h"
#include "src/main/model-cpp/preferences/AudioHostApiLoading.h"

#include <cstdint>

namespace mvr::engine_configuration {

class EngineConfiguration : public EngineConfigurationBase, public mvr::preferences::AudioHostApiLoading {
public:
    EngineConfiguration() = default;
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

    // Accepted; the engine keeps running.
    void crashEngine() override;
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

    // Runtime hooks; the model alone has no device and no document.
    bool hasOpenAudioDevice() const override { return false; }
    void loadAudioHostApi() override {}
    // Acts on a service id: 0 closes the device, -1 opens it without a document, any other value opens
    // it and connects that document. Called by init() and by a change from the application.
    virtual void applyActiveDocumentServiceId(int32_t /*activeDocumentServiceId*/) {}
    // The main-thread plug-in host's trace setting follows "should_trace_in_plugin_host".
    virtual void setMainThreadPluginHostTracing(bool /*trace*/) {}
    virtual void destroyEngine() {}

private:
    void publishSettings();
};

} // namespace mvr::engine_configuration
