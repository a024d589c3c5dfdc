// The automation of a switch, an integer or enumeration, or the time signature: one sequencer plays the
// lane's arrangement timeline or a launcher clip's absolute clip automation; its steps are delayed by the
// parameter's processing delay and the value in force is delivered to the value atom node, which reports
// each change to the model; while the node does not process, the chain writes its readout. Built on the
// object-manager thread; audio thread afterwards. Nothing allocates there.
#pragma once

#include "src/main/model-cpp/sequencer/AutomationDelayRing.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"

#include <cstdint>
#include <memory>

namespace mvr::core {

template <typename Sequencer, typename Node, typename Value>
class DiscreteAutomationLaneSequencerChain final : public AutomationLaneSequencerChainBase {
public:
    using Record = engine::AutomationEvent<Value>;
    static constexpr unsigned RING = 2048;
    static constexpr unsigned OUTPUT_CAPACITY = 256;

    DiscreteAutomationLaneSequencerChain();
    ~DiscreteAutomationLaneSequencerChain() override;

    void processTimeline(engine::Context const* ctx, ValueAtomNode* node) override;
    EventSequencerProcessor* getSequencer(unsigned index) override;
    engine::EventBufferBase const* getSequencerOutput(unsigned index) override;
    Sequencer* getTypedSequencer() { return mSequencer.get(); }
    // Clamped to what the delay ring can hold.
    void setProcessingDelay(int32_t samples) override;

    // The steps delivered in the last chunk, and the value in force.
    engine::EventBuffer<Record> const& getOutput() const { return mOutput; }
    Value getCurrentValue() const { return mCurrent; }
    bool isAutomated() const { return mPlaybackMode != 0; }
    bool isInterpolatorPlaying(unsigned index) const override { return index == 0 && isAutomated(); }
    // The is-automated byte of the last delivered step: 0 while the automation does not drive the value,
    // 1 while it plays. The delivered steps set it; setPlaybackMode is for a caller that drives the node
    // without running the sequencer.
    uint8_t getPlaybackMode() const { return mPlaybackMode; }
    void setPlaybackMode(uint8_t mode) { mPlaybackMode = mode; }
    uint64_t getDroppedRecords() const { return mDropped; }

private:
    // The value in force reaches the node (and from there the model).
    void deliver(Node* node);
    // The node's value into its readout, for a node that is not processing (a processing node writes
    // its own): 32 bits, a time signature's packed value.
    static void writeReadout(Node* node);

    std::unique_ptr<Sequencer> mSequencer;
    engine::EventBuffer<Record> mOutput{int(OUTPUT_CAPACITY)};
    AutomationDelayRing<Record, RING> mRing;
    Value mCurrent{};
    uint8_t mPlaybackMode = 0;
    engine::time_fx1616 mLastTime = 0;
    uint64_t mDropped = 0;
};

} // namespace mvr::core
