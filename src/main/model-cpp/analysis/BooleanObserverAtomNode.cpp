/*
 * Offers a process function only while the readout is wanted and an input is connected, then
 * copies the first boolean event of a chunk into the record. A chunk without events leaves the
 * last value standing.
 */
#include "src/main/model-cpp/analysis/BooleanObserverAtomNode.h"

#include "src/main/cpp/port/EventOutport.h"

namespace mvr::core {

engine::ProcessableAndProcessFunc BooleanObserverAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (!canRun())
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &BooleanObserverAtomNode::processf);
}

void BooleanObserverAtomNode::stopProcessing() {
    EventAnalysisAtomNode::stopProcessing();
    write(false);
}

void BooleanObserverAtomNode::write(bool value) {
    if (auto* record = static_cast<uint8_t*>(getRecord(RECORD_BYTES)))
        *record = value ? 1 : 0;
}

// Audio thread.
void BooleanObserverAtomNode::processf(engine::Context const*) {
    engine::EventBufferBase const* events = input()->getEventBuffer();
    // The size check guards the cast below: a record shorter than BoolEvent would be read past its
    // end.
    if (events == nullptr || events->getCount() == 0 || events->getRecordSize() < sizeof(engine::BoolEvent))
        return;
    write(static_cast<engine::BoolEvent const*>(events->getRecord(0))->value);
}

} // namespace mvr::core
