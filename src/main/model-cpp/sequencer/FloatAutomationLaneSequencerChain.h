// The automation of a continuous parameter: three decimal sequencers play the absolute automation (the
// lane's arrangement timeline or a launcher clip's absolute clip automation), the additive and the
// multiplicative clip automation; the chain combines them into one stream of ramp records, one per
// span between changes, delays it by the parameter's processing delay and delivers it to the value atom
// node, whose current and modulated values it updates and reports. The additive and multiplicative
// sequencers send 0.0 and 1.0 when stopped, so that the parameter returns to its unmodulated value.
// Made for decimal value nodes, plug-in parameter nodes and MIDI parameter nodes.
// Built on the object-manager thread; audio thread afterwards. Nothing allocates there.
#pragma once

#include "src/main/model-cpp/sequencer/AutomationDelayRing.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"
#include "src/main/model-cpp/sequencer/FloatAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/FloatAutomationInterpolator.h"

#include <array>
#include <memory>

namespace mvr::core {

template <typename Node>
class FloatAutomationLaneSequencerChain final : public AutomationLaneSequencerChainBase {
public:
    using Record = engine::InterpolatedAutomationEvent<float>;
    static constexpr unsigned RING = 2048;
    // Records of one chunk before the output buffer would grow.
    static constexpr unsigned OUTPUT_CAPACITY = 256;

    FloatAutomationLaneSequencerChain();
    ~FloatAutomationLaneSequencerChain() override;

    void processTimeline(engine::Context const* ctx, ValueAtomNode* node) override;
    EventSequencerProcessor* getSequencer(unsigned index) override;
    engine::EventBufferBase const* getSequencerOutput(unsigned index) override;
    FloatAutomationEventSequencerProcessor* getFloatSequencer(unsigned index) { return mSequencers[index].get(); }
    // Clamped to what the delay rings can hold.
    void setProcessingDelay(int32_t samples) override;

    // The stream delivered to the node in the last chunk.
    engine::EventBuffer<Record> const& getOutput() const { return mOutput; }
    FloatAutomationInterpolator const& getInterpolator(unsigned index) const { return mInterpolators[index]; }
    bool isInterpolatorPlaying(unsigned index) const override {
        return index < 3 && mInterpolators[index].isAutomated();
    }
    float getLastValue() const { return mLastValue; }
    float getLastModulatedValue() const { return mLastModulatedValue; }
    // Records that found the delay ring full (dropped).
    uint64_t getDroppedRecords() const { return mDropped; }

    // The combination of absolute value a with the additive and multiplicative values (each when used):
    // a decimal value adds a share of its range and scales around its value origin; a plug-in parameter
    // (normalised) adds and scales directly, a MIDI parameter adds a share of its range and scales around
    // 0. Each is clamped to its range when modulated.
    static float combine(Node const* node, float a, bool useAdd, float add, bool useMul, float mul);
    // The chain's kind for the node class.
    static Kind kindOf();

private:
    struct Timed {
        int32_t time = 0;
        float value = 0.0f;
    };
    void emit(Record const& record);
    void processFloat(engine::Context const* ctx, Node* node);

    std::array<std::unique_ptr<FloatAutomationEventSequencerProcessor>, 3> mSequencers;
    std::array<FloatAutomationInterpolator, 3> mInterpolators;
    engine::EventBuffer<Record> mOutput{int(OUTPUT_CAPACITY)};
    AutomationDelayRing<Record, RING> mEventRing;
    AutomationDelayRing<Timed, RING> mValueRing;
    AutomationDelayRing<Timed, RING> mModulatedRing;
    float mLastValue = 0.0f;
    float mLastModulatedValue = 0.0f;
    uint64_t mDropped = 0;
};

} // namespace mvr::core
