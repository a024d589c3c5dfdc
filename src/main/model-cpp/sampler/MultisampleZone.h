// The engine's half of a multisample zone: the key, velocity and select ranges in which its sample
// plays, their crossfade widths, its zone logic and three free parameters. Every change from the
// application but "is_muted" reaches the zone's node as one numbered message, also when the value did not
// change; values outside their declared limits are refused (the narrow fields would wrap them).
// Object-manager thread.
#pragma once

#include "model-gen/mavro_core/MultisampleZoneBase.h"

namespace mvr::core {

class MultisampleZone : public MultisampleZoneBase {
public:
    MultisampleZone() = default;
    ~MultisampleZone() override = default;

    EngineObjectNode* doCreateNode() override;

    // Message 16 with the new resource's node (built when it has none), or null.
    void doSetResource(SingleSampleResource* resource) override;
    void doSetLowKey(int32_t lowKey) override;
    void doSetHighKey(int32_t highKey) override;
    void doSetLowVelocity(int32_t lowVelocity) override;
    void doSetHighVelocity(int32_t highVelocity) override;
    void doSetLowSelect(int32_t lowSelect) override;
    void doSetHighSelect(int32_t highSelect) override;
    void doSetLowKeyCf(int32_t lowKeyCf) override;
    void doSetHighKeyCf(int32_t highKeyCf) override;
    void doSetLowVelocityCf(int32_t lowVelocityCf) override;
    void doSetHighVelocityCf(int32_t highVelocityCf) override;
    void doSetLowSelectCf(int32_t lowSelectCf) override;
    void doSetHighSelectCf(int32_t highSelectCf) override;
    void doSetZoneLogic(MultisampleZoneLogic* zoneLogic) override;
    void doSetZoneParameter1(double zoneParameter1) override;
    void doSetZoneParameter2(double zoneParameter2) override;
    void doSetZoneParameter3(double zoneParameter3) override;

private:
    void sendInt(unsigned int message, int32_t value) const;
    void sendDouble(unsigned int message, double value) const;
};

} // namespace mvr::core
