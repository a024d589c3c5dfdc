/*
 * Makes the delay lines before a latency message is sent, so that the receiving node only has to
 * swap them in, and reads such a block back out of a message.
 */
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/processor/FixedDelayProcessor.h"

namespace mvr::core {

std::unique_ptr<DeviceChainDelayLines> DeviceChainDelayLines::forInputLatency(int samples) {
    auto lines = std::make_unique<DeviceChainDelayLines>();
    lines->audio = engine::FixedDelayProcessor::createLine(samples, 2);
    // For 0 samples or fewer the note ring stays null.
    if (samples > 0)
        lines->notes = engine::NotePdcDelayProcessor::createRing();
    return lines;
}

engine::Arguments* DeviceChainDelayLines::outputAlignmentDelayMessage(int samples, bool nodeTakesLines) {
    engine::Arguments* arguments = engine::Arguments::createWithInt(samples);
    if (nodeTakesLines) {
        auto lines = std::make_unique<DeviceChainDelayLines>();
        // Only the audio line is filled; notes stays null, as this message sets an audio delay.
        lines->audio = engine::FixedDelayProcessor::createLine(samples, 2);
        arguments->addPointer(lines.release());
    }
    return arguments;
}

void* DeviceChainDelayLines::pointerIn(engine::Arguments const* arguments, int slot) {
    // Slot 1 needs a count of at least 2.
    if (arguments == nullptr || arguments->getCount() <= slot ||
        arguments->getSlotType(size_t(slot)) != engine::Arguments::POINTER)
        return nullptr;
    return arguments->getPointer(size_t(slot));
}

} // namespace mvr::core
