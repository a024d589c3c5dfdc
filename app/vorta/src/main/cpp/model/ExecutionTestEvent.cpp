#include "app/vorta/src/main/cpp/model/ExecutionTestEvent.h"

#include "app/vorta/src/main/cpp/model/NewModelObject.h"
#include "model-gen/vorta_test/ExecutionTestEventClass.h"

namespace vorta_test {

ExecutionTestEvent::ExecutionTestEvent() = default;

ExecutionTestEvent::~ExecutionTestEvent() = default;

base::core::SmartPtr<ExecutionTestEvent> ExecutionTestEvent::create(int32_t evPortIndex, int32_t block,
                                                                    std::vector<unsigned char> const& data,
                                                                    int32_t eventSize, int32_t eventsCount) {
    return vorta::newModelObject<ExecutionTestEvent>(
        ExecutionTestEventClass::getInstance(), [&](ExecutionTestEvent& record) {
            record.initExecutionTestEvent(evPortIndex, block, data, eventSize, eventsCount);
        });
}

void ExecutionTestEvent::initExecutionTestEvent(int32_t evPortIndex, int32_t block,
                                                std::vector<unsigned char> const& data, int32_t eventSize,
                                                int32_t eventsCount) {
    setEvPortIndex(evPortIndex);
    setBlock(block);
    setData(data);
    setEventSize(eventSize);
    setEventsCount(eventsCount);
}

} // namespace vorta_test
