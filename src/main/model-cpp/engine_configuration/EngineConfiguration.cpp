#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"

#include "base/core/Assert.h"
#include "src/main/model-cpp/engine_configuration/DrevanoSettings.h"

#include <atomic>
#include <iostream>

namespace mvr::engine_configuration {

namespace {

std::atomic<EngineConfiguration*> instance{nullptr};

// Read on the audio thread (metronome, partial notes, recording offset) and at plug-in host start-up.
std::atomic<int32_t> recordingOffset{0};
std::atomic<bool> metronomeDuringPreRoll{false};
std::atomic<bool> checkDocumentInvariants{false};
std::atomic<bool> traceInPluginHost{false};
std::atomic<bool> debugPluginHost{false};
std::atomic<bool> partialNotes{false};
std::atomic<bool> connectedHardwareChangedFlag{false};

static_assert(std::atomic<int32_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

} // namespace

EngineConfiguration::~EngineConfiguration() {
    EngineConfiguration* self = this;
    instance.compare_exchange_strong(self, nullptr);
}

EngineConfiguration* EngineConfiguration::getInstance() noexcept {
    return instance.load();
}

void EngineConfiguration::init() {
    instance.store(this);
    publishSettings();
    applyActiveDocumentServiceId(getActiveDocumentServiceId());
}

void EngineConfiguration::publishSettings() {
    recordingOffset.store(getRecordingCorrectionOffset(), std::memory_order_relaxed);
    checkDocumentInvariants.store(getShouldCheckDocumentInvariants(), std::memory_order_relaxed);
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
    std::cout << "Set active project to " << activeDocumentServiceId << std::endl;
    applyActiveDocumentServiceId(activeDocumentServiceId);
}

void EngineConfiguration::doSetRecordingCorrectionOffset(int32_t recordingCorrectionOffset) {
    EngineConfigurationBase::doSetRecordingCorrectionOffset(recordingCorrectionOffset);
    recordingOffset.store(recordingCorrectionOffset, std::memory_order_relaxed);
}

void EngineConfiguration::doSetAlwaysPlayMetronomeDuringPreRoll(bool alwaysPlayMetronomeDuringPreRoll) {
    EngineConfigurationBase::doSetAlwaysPlayMetronomeDuringPreRoll(alwaysPlayMetronomeDuringPreRoll);
    metronomeDuringPreRoll.store(alwaysPlayMetronomeDuringPreRoll, std::memory_order_relaxed);
}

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
    checkDocumentInvariants.store(shouldCheckDocumentInvariants, std::memory_order_relaxed);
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

void EngineConfiguration::crashEngine() {}

void EngineConfiguration::connectedHardwareChanged() {
    connectedHardwareChangedFlag.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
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
    return checkDocumentInvariants.load(std::memory_order_relaxed);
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

} // namespace mvr::engine_configuration
