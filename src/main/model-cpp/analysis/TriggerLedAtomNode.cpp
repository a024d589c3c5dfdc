/*
 * Keeps a countdown in samples that each block shortens and a block with events restarts, and
 * lights the record while it is above zero. processf writes only when the state flips;
 * stopProcessing clears both countdown and light.
 */
#include "src/main/model-cpp/analysis/TriggerLedAtomNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/port/EventOutport.h"

#include <cstring>

namespace mvr::core {

engine::ProcessableAndProcessFunc TriggerLedAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (!canRun())
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &TriggerLedAtomNode::processf);
}

void TriggerLedAtomNode::stopProcessing() {
    EventAnalysisAtomNode::stopProcessing();
    mCountdown = 0.0f;
    // Written even if the light is already off, so a present record ends at 0.
    write(false);
}

void TriggerLedAtomNode::write(bool lit) {
    mLit = lit;
    if (void* record = getRecord(RECORD_BYTES)) {
        int32_t const value = lit ? 1 : 0;
        std::memcpy(record, &value, sizeof value);
    }
}

// Audio thread.
void TriggerLedAtomNode::processf(engine::Context const* context) {
    float const length = float(context->getLen());
    mCountdown -= length;
    engine::EventBufferBase const* events = input()->getEventBuffer();
    if (events != nullptr && events->getCount() > 0) {
        // Dividing by 256 brings the event time to the unit of the block length: 4096 becomes 16
        // samples.
        float const last = float(events->getTimeAt(events->getCount() - 1u)) / 256.0f;
        mCountdown = float(int(HOLD_SECONDS * context->getSampleRate())) + length - last;
    }
    bool const lit = mCountdown > 0.0f;
    if (lit != mLit)
        write(lit);
}

} // namespace mvr::core
