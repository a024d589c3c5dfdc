// The node of a multisample zone: its ranges, crossfade widths, parameters and zone logic as plain
// integers and doubles, and the node of its resource, which it owns as nodes own the nodes of the
// objects below theirs: it goes with the zone's node. A resource that leaves the zone retires its own
// node (a delete record before message 16), so message 16 replaces the pointer without destroying the
// node it held. A zone without a resource points at none and plays nothing. Built on the object-manager
// thread; messages on the audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstdint>

namespace mvr::core {

class MultisampleZone;
class SingleSampleResourceData;
class SingleSampleResourceNode;

class alignas(64) MultisampleZoneNode : public EngineObjectNode {
public:
    enum Message : unsigned int {
        LOW_KEY = 0,
        HIGH_KEY = 1,
        LOW_VELOCITY = 2,
        HIGH_VELOCITY = 3,
        LOW_SELECT = 4,
        HIGH_SELECT = 5,
        LOW_KEY_CF = 6,
        HIGH_KEY_CF = 7,
        LOW_VELOCITY_CF = 8,
        HIGH_VELOCITY_CF = 9,
        LOW_SELECT_CF = 10,
        HIGH_SELECT_CF = 11,
        ZONE_LOGIC = 12,
        ZONE_PARAMETER_1 = 13,
        ZONE_PARAMETER_2 = 14,
        ZONE_PARAMETER_3 = 15,
        RESOURCE = 16,
    };
    // The twelve integers of messages 0 to 11, in message order.
    static constexpr int BOUND_COUNT = 12;

    explicit MultisampleZoneNode(MultisampleZone* zone);
    ~MultisampleZoneNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // Message order: low/high key, velocity, select, then the six crossfade widths.
    int32_t getBound(int index) const { return mBounds[index]; }
    // Index 0 to 2.
    double getZoneParameter(int index) const { return mParameters[index]; }
    int32_t getZoneLogic() const { return mZoneLogic; }
    SingleSampleResourceNode* getResourceNode() const { return mResource; }
    // The data of the zone's resource; null without a resource.
    SingleSampleResourceData* getResource() const;

    // Low <= value <= high on the key, velocity and select axes.
    bool isWithinRange(int key, int velocity, int select) const;
    // Product of the three axes' edge fades: ((v + 1) - lo) / (cl + 1) in the low band, times
    // ((hi + 1) - v) / (ch + 1) in the high band; 0 outside the ranges.
    float getCrossfadedLevel(int key, int velocity, int select) const;
    // The round-robin groups (bit k + 2 v + 4 s) the note falls in: per axis the low band, the inside or
    // the high band decide which halves of the groups the zone belongs to; 0 outside the ranges.
    uint8_t getRoundRobinMap(int key, int velocity, int select) const;
    int32_t getAge() const { return mAge; }
    void setAge(int32_t age) { mAge = age; }

private:
    SingleSampleResourceNode* mResource = nullptr;
    int32_t mBounds[BOUND_COUNT] = {};
    double mParameters[3] = {};
    int32_t mZoneLogic = 0;
    int32_t mAge = 0;
};

} // namespace mvr::core
