// One block of one event port of a recorded voice: the event count and record size of the port's buffer;
// the recorder leaves data zero-filled (events_count x (event_size + 4) bytes).
#pragma once

#include "model-gen/vorta_test/ExecutionTestEventBase.h"

#include <cstdint>
#include <vector>

namespace vorta_test {

class ExecutionTestEvent : public ExecutionTestEventBase {
public:
    ExecutionTestEvent();
    ~ExecutionTestEvent() override;

    // A new record holding the values and a copy of `data`; the parameters follow the member order.
    static base::core::SmartPtr<ExecutionTestEvent> create(int32_t evPortIndex, int32_t block,
                                                           std::vector<unsigned char> const& data, int32_t eventSize,
                                                           int32_t eventsCount);

    void initExecutionTestEvent(int32_t evPortIndex, int32_t block, std::vector<unsigned char> const& data,
                                int32_t eventSize, int32_t eventsCount);
};

} // namespace vorta_test
