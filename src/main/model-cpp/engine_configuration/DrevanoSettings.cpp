/*
 * Checks and stores the stretch settings and copies the ones the engine uses into process-wide
 * atomics that the stretch workers read. A single change goes through its setter, which updates
 * the model field through the base class and then the matching atomic. A whole object goes through
 * publishEngineSettings, which copies from the getters after a read. Two integer settings are
 * range-checked before anything is stored.
 */
#include "src/main/model-cpp/engine_configuration/DrevanoSettings.h"

#include "base/core/BoxedValues.h"
#include "model-gen/mavro_engine_configuration/DrevanoSettingsClass.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "src/main/model-cpp/engine_configuration/DrevanoEngineSettings.h"

namespace mvr::core {

// The atomics have constant initial values, so they hold them before any constructor in the
// program runs.
std::atomic<double> DREVANO_FADE_MS{7.0};
std::atomic<double> DREVANO_ONSET_EXTEND_MS{30.0};
std::atomic<int32_t> UHD_SOLO_BAND{-1};
std::atomic<double> UHD_FILTER_LEN{1.0};
std::atomic<bool> UHD_ENABLE_AMPLIFIER{true};
// Not the model's default (80): the workers' own value until the application sends one.
std::atomic<int32_t> UHD_FADE_TIME{50};

// The build stops on a platform where one of these types would need a hidden lock, since a worker
// must not wait for the writer.
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

} // namespace mvr::core

namespace mvr::engine_configuration {

namespace {

// Both limits belong to the range: for the solo subband -1 and 99 pass, while -2 and 100 throw.
template <typename Definition>
void refuseOutsideRange(Definition const* definition, int32_t value, int32_t minimum, int32_t maximum) {
    if (value < minimum || value > maximum) {
        base::core::SmartPtr<base::core::Int32> boxed(new base::core::Int32(value));
        throw pindra::core::ValueOutOfRangeException(definition, boxed.get());
    }
}

} // namespace

void DrevanoSettings::afterRead(pindra::core::ReadOptions* options) {
    DrevanoSettingsBase::afterRead(options);
    publishEngineSettings();
}

void DrevanoSettings::doSetFadeMs(double fadeMs) {
    DrevanoSettingsBase::doSetFadeMs(fadeMs);
    core::DREVANO_FADE_MS.store(fadeMs, std::memory_order_relaxed);
}

void DrevanoSettings::doSetOnsetExtendMs(double onsetExtendMs) {
    DrevanoSettingsBase::doSetOnsetExtendMs(onsetExtendMs);
    core::DREVANO_ONSET_EXTEND_MS.store(onsetExtendMs, std::memory_order_relaxed);
}

void DrevanoSettings::doSetSoloSubband(int32_t soloSubband) {
    // Checked first, so a refused value leaves both the field and the atomic as they were.
    refuseOutsideRange(DrevanoSettingsClass::getInstance()->getSoloSubbandAttributeDefinition(), soloSubband, -1, 99);
    DrevanoSettingsBase::doSetSoloSubband(soloSubband);
    core::UHD_SOLO_BAND.store(soloSubband, std::memory_order_relaxed);
}

void DrevanoSettings::doSetUhdFilterlen(double uhdFilterlen) {
    DrevanoSettingsBase::doSetUhdFilterlen(uhdFilterlen);
    core::UHD_FILTER_LEN.store(uhdFilterlen, std::memory_order_relaxed);
}

void DrevanoSettings::doSetUhdEnableAmplifier(bool uhdEnableAmplifier) {
    DrevanoSettingsBase::doSetUhdEnableAmplifier(uhdEnableAmplifier);
    core::UHD_ENABLE_AMPLIFIER.store(uhdEnableAmplifier, std::memory_order_relaxed);
}

void DrevanoSettings::doSetUhdFadeTime(int32_t uhdFadeTime) {
    refuseOutsideRange(DrevanoSettingsClass::getInstance()->getUhdFadeTimeAttributeDefinition(), uhdFadeTime, 0, 400);
    DrevanoSettingsBase::doSetUhdFadeTime(uhdFadeTime);
    core::UHD_FADE_TIME.store(uhdFadeTime, std::memory_order_relaxed);
}

// These are six separate relaxed stores: a worker reading meanwhile may see some new values beside
// old ones.
void DrevanoSettings::publishEngineSettings() const noexcept {
    core::DREVANO_FADE_MS.store(getFadeMs(), std::memory_order_relaxed);
    core::DREVANO_ONSET_EXTEND_MS.store(getOnsetExtendMs(), std::memory_order_relaxed);
    core::UHD_SOLO_BAND.store(getSoloSubband(), std::memory_order_relaxed);
    core::UHD_FILTER_LEN.store(getUhdFilterlen(), std::memory_order_relaxed);
    core::UHD_ENABLE_AMPLIFIER.store(getUhdEnableAmplifier(), std::memory_order_relaxed);
    core::UHD_FADE_TIME.store(getUhdFadeTime(), std::memory_order_relaxed);
}

} // namespace mvr::engine_configuration
