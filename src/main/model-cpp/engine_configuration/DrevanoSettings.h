// The stretch settings that the engine uses are copied from this object into the engine-wide settings:
// on every change from the application, and whenever a whole object arrives (read with the
// configuration, or set as a replacement), so that what the application sent is what the workers use.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_engine_configuration/DrevanoSettingsBase.h"

namespace mvr::engine_configuration {

class DrevanoSettings : public DrevanoSettingsBase {
public:
    DrevanoSettings() = default;
    ~DrevanoSettings() override = default;

    void afterRead(pindra::core::ReadOptions* options) override;

    void doSetFadeMs(double fadeMs) override;
    void doSetOnsetExtendMs(double onsetExtendMs) override;
    // A value outside the member's range is refused (ValueOutOfRangeException): the field is narrow.
    void doSetSoloSubband(int32_t soloSubband) override;
    void doSetUhdFilterlen(double uhdFilterlen) override;
    void doSetUhdEnableAmplifier(bool uhdEnableAmplifier) override;
    // A value outside the member's range is refused (ValueOutOfRangeException): the field is narrow.
    void doSetUhdFadeTime(int32_t uhdFadeTime) override;

    // Copies the six settings the engine uses into the engine-wide settings.
    void publishEngineSettings() const noexcept;
};

} // namespace mvr::engine_configuration
