/*
 * Supplies the modulation of a target value with its source signal, amount and polyphony, and
 * holds the signal back when the mapping has a delay. Messages update these values, and a delay
 * message can also bring a ready delay processor to swap in. The signal is looked up at the parent
 * on each read, so there is none until a source has adopted the node. Reads with a context share
 * one run of the delay per iteration, tracked in mutable members.
 */
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/processor/FixedDelayProcessor.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"

namespace mvr::core {

DeviceModulationMappingNode::DeviceModulationMappingNode(DeviceModulationMapping const* mapping)
    : EngineObjectNode(mapping), mAmount(mapping->getAmount()), mRelativeDelay(mapping->getRelativeDelay()),
      mPolyphonic(mapping->getIsPolyphonic()) {
    // The block is only a carrier here: its processor is moved out and the emptied block dies with
    // this statement. A delay of 0 or less gives no block and leaves mDelay null.
    if (std::unique_ptr<ModulationDelayBlock> block{ModulationDelayBlock::forDelay(mRelativeDelay)})
        mDelay = std::move(block->delay);
}

DeviceModulationMappingNode::~DeviceModulationMappingNode() = default;

ModulationDelayBlock::ModulationDelayBlock() = default;
ModulationDelayBlock::~ModulationDelayBlock() = default;

// Object-manager thread.
ModulationDelayBlock* ModulationDelayBlock::forDelay(int samples) {
    if (samples <= 0)
        return nullptr;
    constexpr engine::PortType MONO_AUDIO = 0;
    auto* block = new ModulationDelayBlock;
    block->delay = engine::createProcessor<engine::FixedDelayProcessor>(engine::portList(MONO_AUDIO),
                                                                        engine::portList(MONO_AUDIO));
    block->delay->startProcessing();
    block->delay->setIsInputRelevant(true);
    block->delay->setDelay(samples);
    block->delay->configureProcessFunc();
    return block;
}

engine::AudioBuffer const* DeviceModulationMappingNode::getSourceBuffer(engine::Context const* context) const {
    engine::Processable* source = getParentProcessable();
    auto const* out = source != nullptr ? dynamic_cast<engine::AudioOutport const*>(source->getOutport(0)) : nullptr;
    engine::AudioBuffer const* buffer = out != nullptr ? out->getBuffer() : nullptr;
    if (buffer == nullptr)
        return nullptr;
    auto const* node = dynamic_cast<ComponentNode const*>(source);
    bool const polyphonic = node != nullptr && node->areOutputsPolyphonic();
    // Testing mDelay alone would not do: a delay message without a block leaves the old processor
    // in place, so a delay set back to 0 is told only by mRelativeDelay.
    if (mRelativeDelay <= 0 || context == nullptr || !mDelay)
        return buffer;
    if (buffer != mLastSource || polyphonic) {
        mLastSource = buffer;
        mDelay->connectInport(0, out);
    }
    // Several reads in one iteration must not advance the delay line more than once. In iteration
    // 7, say, the first read finds another number stored and runs the delay; a second read finds 7
    // and returns the same output.
    if (context->getIteration() != mDelayedIteration) {
        mDelayedIteration = context->getIteration();
        mDelay->process(context);
    }
    return static_cast<engine::AudioOutport const*>(mDelay->getOutport(0))->getBuffer();
}

engine::AudioBuffer const* DeviceModulationMappingNode::getSourceBuffer() const {
    engine::Processable* source = getParentProcessable();
    auto const* out = source != nullptr ? dynamic_cast<engine::AudioOutport const*>(source->getOutport(0)) : nullptr;
    return out != nullptr ? out->getBuffer() : nullptr;
}

void DeviceModulationMappingNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case DeviceModulationMapping::SET_AMOUNT_MESSAGE:
        mAmount = arguments->getDouble(0);
        return;
    case DeviceModulationMapping::SET_RELATIVE_DELAY_MESSAGE:
        mRelativeDelay = arguments->getInt(0);
        // The delay comes with the message and the replaced one goes back in its block: nothing is
        // allocated or freed here.
        if (auto* block = static_cast<ModulationDelayBlock*>(DeviceChainDelayLines::pointerIn(arguments, 1))) {
            std::swap(mDelay, block->delay);
            NodeManager::retire(block);
            // The processor swapped in was never connected here, so the next read has to connect
            // it. Resetting the iteration as well lets it run even if the old one already ran in
            // this iteration.
            mLastSource = nullptr;
            mDelayedIteration = UINT64_MAX;
        }
        return;
    case DeviceModulationMapping::SET_IS_POLYPHONIC_MESSAGE:
        mPolyphonic = arguments->getBool(0);
        // The next read connects the source again.
        mLastSource = nullptr;
        // The modulated value runs its voices (or stops running them) from the next chunk on.
        if (mTarget != nullptr)
            mTarget->invalidateHasPolyphonicModulation();
        return;
    default:
        EngineObjectNode::onMessage(message, arguments);
    }
}

} // namespace mvr::core
