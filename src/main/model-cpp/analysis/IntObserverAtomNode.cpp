#include "src/main/model-cpp/analysis/IntObserverAtomNode.h"

#include "src/main/cpp/port/EventOutport.h"

#include <cstring>

namespace mvr::core {

engine::ProcessableAndProcessFunc IntObserverAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (canRun())
        return engine::ProcessableAndProcessFunc::of(this, &IntObserverAtomNode::processf);
    write(0);
    return {};
}

void IntObserverAtomNode::stopProcessing() {
    EventAnalysisAtomNode::stopProcessing();
    write(0);
}

void IntObserverAtomNode::write(int32_t value) {
    if (void* record = getRecord(RECORD_BYTES))
        std::memcpy(record, &value, sizeof value);
}

// Audio thread.
void IntObserverAtomNode::processf(engine::Context const*) {
    engine::EventBufferBase const* events = input()->getEventBuffer();
    int32_t value = 0;
    if (events != nullptr && events->getCount() > 0 && events->getRecordSize() >= 8) {
        // Integer and plain events alike carry their 32-bit value right after the time.
        unsigned const index = input()->isDiscrete() ? 0u : events->getCount() - 1u;
        std::memcpy(&value, static_cast<unsigned char const*>(events->getRecord(index)) + 4, sizeof value);
    }
    write(value);
}

} // namespace mvr::core
