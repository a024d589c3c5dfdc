// The lines of a device chain's two input delays for a new latency compensation, made on the
// object-manager thread and carried in the message that sets it. The chain node swaps them for the lines
// they replace and the receiver retires the block, so that the old lines are freed back on the
// object-manager thread and the audio thread neither allocates nor frees for a latency change.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/processor/GenericPdcDelayProcessor.h"

#include <memory>

namespace engine {
class Arguments;
} // namespace engine

namespace mvr::core {

struct DeviceChainDelayLines : RetiredBlock {
    // Stereo audio.
    std::unique_ptr<engine::SampleDelay> audio;
    engine::NotePdcDelayProcessor::RingPtr notes;

    static std::unique_ptr<DeviceChainDelayLines> forInputLatency(int samples);
    // The message of a strip's output alignment delay (mixer, send): the delay, then, when the node takes
    // lines, a block whose stereo audio line is made for it.
    static engine::Arguments* outputAlignmentDelayMessage(int samples, bool nodeTakesLines);
    // Slot `slot` of a message when it holds a pointer, else null.
    static void* pointerIn(engine::Arguments const* arguments, int slot);
};

// Runs apply on the block of Lines a delay message carries in slot `slot`, then retires the block (the
// replaced lines are then in it). A message without a block gets lines made here, empty, so that the
// processors make their new lines and free the old ones themselves.
template <typename Lines, typename Apply>
void withCarriedDelayLines(engine::Arguments const* arguments, int slot, Apply&& apply) {
    auto* carried = static_cast<Lines*>(DeviceChainDelayLines::pointerIn(arguments, slot));
    Lines made;
    apply(carried != nullptr ? *carried : made);
    if (carried != nullptr)
        NodeManager::retire(carried);
}

} // namespace mvr::core
