/*
 * Copies one 32-bit value per chunk from the event input into the shared-memory record. Choosing
 * to run, stopping and processing all go through one write helper.
 */
#include "src/main/model-cpp/analysis/IntObserverAtomNode.h"

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/analysis/ReadoutInputs.h"

#include <cstring>

namespace mvr::core {

engine::ProcessableAndProcessFunc IntObserverAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (canRun())
        return engine::ProcessableAndProcessFunc::of(this, &IntObserverAtomNode::processf);
    // With nothing to run, no later chunk would replace the last value shown, so it is zeroed
    // here.
    write(0);
    return {};
}

void IntObserverAtomNode::stopProcessing() {
    EventAnalysisAtomNode::stopProcessing();
    write(0);
}

void IntObserverAtomNode::write(int32_t value) {
    // Without a record the value is simply dropped.
    if (void* record = getRecord(RECORD_BYTES))
        std::memcpy(record, &value, sizeof value);
}

// Audio thread.
void IntObserverAtomNode::processf(engine::Context const*) {
    // Integer and plain events alike carry their 32-bit value right after the time.
    write(input()->isDiscrete() ? readout::valueAt(input(), 0) : readout::lastValue(input()));
}

} // namespace mvr::core
