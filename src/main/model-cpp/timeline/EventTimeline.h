// A timeline of events, mirrored into child type 0 of its node in the order of "events". Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/EventTimelineBase.h"

#include <cstdint>

namespace mvr::core {

class EventTimeline : public EventTimelineBase {
public:
    EventTimeline() = default;
    ~EventTimeline() override = default;

    void doAddEvent(TemporalEvent* event, uint64_t index) override;
    void doRemoveEvent(TemporalEvent* event, uint64_t index, bool deleted) override;
    void doClearEvents() override;
    void doSetEngineSharedMemoryHelper(EngineSharedMemoryHelper* sharedMemoryHelper) override;

private:
    // The event's position among the events that have nodes (events of kinds without nodes are left out).
    uint64_t nodeIndexOf(uint64_t index) const;
};

} // namespace mvr::core
