/*
 * Carries a trigger from a message to an event through one flag: onMessage raises it, and processf
 * lowers it and appends a single record.
 */
#include "src/main/model-cpp/atoms/values/TriggerProcessor.h"

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/atoms/values/TriggerAtom.h"

namespace mvr::core {

namespace {

constexpr unsigned MAX_RECORD = 64;

} // namespace

TriggerProcessor::TriggerProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

void TriggerProcessor::onMessage(unsigned int id, engine::Arguments const*) {
    if (id == TriggerAtom::FIRE)
        mTriggerPending = true;
}

engine::ProcessableAndProcessFunc TriggerProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &TriggerProcessor::processf);
}

void TriggerProcessor::processf(engine::Context const*) {
    auto* outport = dynamic_cast<engine::EventOutport*>(getOutport(0));
    engine::EventBufferBase* events = outport != nullptr ? outport->getEventBuffer() : nullptr;
    // Without an event outport the flag stays raised, so the trigger waits.
    if (events == nullptr)
        return;
    // Done in every chunk, also without a trigger, so that the previous event is not read again.
    events->clear();
    if (!mTriggerPending)
        return;
    mTriggerPending = false;
    // Only the time is written (0, the chunk's start); whatever else the port's record holds stays zero.
    alignas(16) unsigned char record[MAX_RECORD] = {};
    // The local record has only 64 bytes to copy from, so a port with larger records gets no
    // event.
    if (events->getRecordSize() > sizeof(record))
        return;
    events->appendRecord(record);
}

} // namespace mvr::core
