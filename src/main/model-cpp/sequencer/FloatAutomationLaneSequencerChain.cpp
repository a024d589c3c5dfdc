/*
 * Runs three sequencers per chunk and merges their records into one stream for a parameter node.
 * processTimeline decides whether there is anything to do; processFloat then steps the three
 * interpolators through the chunk in common spans, passes their values to combine, and sends the
 * result through emit, directly or by way of the delay rings. The wake countdown keeps
 * processFloat running after the sequencers fall silent, until the rings have delivered what they
 * hold.
 */
#include "src/main/model-cpp/sequencer/FloatAutomationLaneSequencerChain.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtomNode.h"
#include "src/main/model-cpp/device/PluginDeviceParameterAtomNode.h"

#include <algorithm>

namespace mvr::core {

namespace {

engine::ProcessorSpecification const& sequencerSpecification() {
    // Static, so that the reference given to the processors outlives them; the chains of the three
    // node classes share it.
    static engine::ProcessorSpecification const spec(
        engine::processorCreator<FloatAutomationEventSequencerProcessor>(),
        engine::portList(AutomationLaneSequencerChainBase::CLIP_EVENT_PORT_TYPE),
        engine::portList(FloatAutomationEventSequencerProcessor::PORT_TYPE), 0);
    return spec;
}

// Additive and multiplicative automation when stopped.
constexpr float NO_ADDITION = 0.0f;
constexpr float NO_SCALING = 1.0f;

} // namespace

template <typename Node>
FloatAutomationLaneSequencerChain<Node>::FloatAutomationLaneSequencerChain()
    : AutomationLaneSequencerChainBase(kindOf(), 3) {
    for (unsigned i = 0; i < 3; ++i) {
        mSequencers[i] =
            std::make_unique<FloatAutomationEventSequencerProcessor>(sequencerSpecification(), engine::ProcessorEnvironment());
        mSequencers[i]->connectInport(0, &mCommands[i]);
    }
    // The overrides are the neutral operands of combine. Sequencer 0 gets none, since an absolute
    // value has no neutral one.
    mSequencers[1]->setUseOverrideValue(true);
    mSequencers[1]->setOverrideValue(NO_ADDITION);
    mSequencers[2]->setUseOverrideValue(true);
    mSequencers[2]->setOverrideValue(NO_SCALING);
}

template <typename Node>
FloatAutomationLaneSequencerChain<Node>::~FloatAutomationLaneSequencerChain() = default;

template <typename Node>
EventSequencerProcessor* FloatAutomationLaneSequencerChain<Node>::getSequencer(unsigned index) {
    return index < 3 ? mSequencers[index].get() : nullptr;
}

template <typename Node>
engine::EventBufferBase const* FloatAutomationLaneSequencerChain<Node>::getSequencerOutput(unsigned index) {
    return index < 3 ? mSequencers[index]->getOutputBuffer() : nullptr;
}

template <typename Node>
void FloatAutomationLaneSequencerChain<Node>::setProcessingDelay(int32_t samples) {
    // A request for 5000 samples becomes 2047, a negative one 0; base and interpolators receive
    // the same clamped number.
    samples = std::clamp(samples, int32_t(0), int32_t(RING - 1));
    AutomationLaneSequencerChainBase::setProcessingDelay(samples);
    for (FloatAutomationInterpolator& interpolator : mInterpolators)
        interpolator.setProcessingDelay(samples);
}

template <>
AutomationLaneSequencerChainBase::Kind FloatAutomationLaneSequencerChain<DecimalValueAtomNode>::kindOf() {
    return FLOAT_DECIMAL;
}

template <>
AutomationLaneSequencerChainBase::Kind FloatAutomationLaneSequencerChain<PluginDeviceParameterAtomNode>::kindOf() {
    return FLOAT_PLUGIN_PARAMETER;
}

template <>
AutomationLaneSequencerChainBase::Kind FloatAutomationLaneSequencerChain<MidiParameterAtomNode>::kindOf() {
    return FLOAT_MIDI_PARAMETER;
}

// Adds first, then scales: 0.5 with add 0.2 and factor 0.5 gives 0.35. Without modulation the
// value passes through unclamped.
template <>
float FloatAutomationLaneSequencerChain<PluginDeviceParameterAtomNode>::combine(PluginDeviceParameterAtomNode const*,
                                                                              float a, bool useAdd, float add,
                                                                              bool useMul, float mul) {
    if (!useAdd && !useMul)
        return a;
    double v = a;
    if (useAdd)
        v += double(add);
    if (useMul)
        v *= double(mul);
    return float(std::clamp(v, 0.0, 1.0));
}

template <>
float FloatAutomationLaneSequencerChain<DecimalValueAtomNode>::combine(DecimalValueAtomNode const* node, float a,
                                                                     bool useAdd, float add, bool useMul, float mul) {
    if (!useAdd && !useMul)
        return a;
    double const lo = node->getMin();
    double const hi = node->getMax();
    double v = a;
    if (useAdd)
        v += double(add) * (hi - lo);
    if (useMul) {
        double anchor = 0.0;
        switch (node->getValueOrigin()) {
        case 0:
            anchor = lo;
            break;
        case 1:
            anchor = hi;
            break;
        case 2:
            anchor = (lo + hi) / 2;
            break;
        default:
            break;
        }
        v = (v - anchor) * double(mul) + anchor;
    }
    // std::clamp is undefined when the lower bound exceeds the upper, so an empty or reversed
    // range leaves the value unclamped.
    if (lo < hi)
        v = std::clamp(v, lo, hi);
    return float(v);
}

// A MIDI parameter combines as a decimal value of its range ([-1, 1] for pitch bend, [0, 1] for the others)
// whose anchor is 0 (its value origin is the default).
template <>
float FloatAutomationLaneSequencerChain<MidiParameterAtomNode>::combine(MidiParameterAtomNode const* node, float a,
                                                                        bool useAdd, float add, bool useMul,
                                                                        float mul) {
    return FloatAutomationLaneSequencerChain<DecimalValueAtomNode>::combine(node, a, useAdd, add, useMul, mul);
}

// Audio thread from here on.

template <typename Node>
void FloatAutomationLaneSequencerChain<Node>::emit(Record const& record) {
    // With a delay the record waits in the ring until processFloat drains it; a full ring loses
    // the record and counts it.
    if (mProcessingDelay == 0)
        mOutput.addEvent(record);
    else if (!mEventRing.push(record))
        ++mDropped;
}

template <typename Node>
void FloatAutomationLaneSequencerChain<Node>::processTimeline(engine::Context const* ctx, ValueAtomNode* valueNode) {
    auto const len = int32_t(ctx->getLen());
    auto* node = static_cast<Node*>(valueNode);
    bool const busy = isBusy(ctx);
    if (mArrangementTimeline != nullptr && node != nullptr) {
        // Normalises the node's value for writing: 5 in a range of -10 to 10 is reported as 0.75.
        // The automated flag is still that of the previous chunk, as the sequencers have not run
        // yet.
        double const range = node->getMax() - node->getMin();
        reportValueForWriting(ctx, node, range > 0 ? (node->getCurrentValue() - node->getMin()) / range : 0.0,
                              mInterpolators[0].isAutomated());
        bool active = false;
        for (unsigned i = 0; i < 3; ++i) {
            mSequencers[i]->processf(ctx);
            // The record count keeps the chunk active in which a sequencer stops but still sends a
            // last value. The interpolators show ramps left over from earlier chunks.
            active = active || mSequencers[i]->isPlaying() || mSequencers[i]->getOutputBuffer()->getCount() > 0 ||
                     mInterpolators[i].hasActiveOutput();
        }
        // Reaches to the moment when a change at the chunk's last sample comes out of the delay.
        // With 512 samples and a delay of 1000 it is 1511, then 999 and 487, so two more chunks
        // are processed after the last active one.
        if (busy || active)
            mWakeCountdown = len - 1 + mProcessingDelay;
        if (mWakeCountdown >= 1) {
            bool const playsClip = mSequencers[0]->playsClipAutomation();
            if (playsClip != node->isPlayingClipLauncherAutomation())
                node->setIsPlayingClipLauncherAutomation(playsClip);
            processFloat(ctx, node);
        }
    }
    mWakeCountdown = std::max(0, mWakeCountdown - len);
    mRestartRequested = false;
}

template <typename Node>
void FloatAutomationLaneSequencerChain<Node>::processFloat(engine::Context const* ctx, Node* node) {
    auto const len = unsigned(ctx->getLen());
    mOutput.clear();
    std::array<engine::EventBufferBase const*, 3> buffers{};
    for (unsigned i = 0; i < 3; ++i) {
        mInterpolators[i].beforeProcess();
        buffers[i] = mSequencers[i]->getOutputBuffer();
    }
    FloatAutomationInterpolator& absolute = mInterpolators[0];
    FloatAutomationInterpolator& additive = mInterpolators[1];
    FloatAutomationInterpolator& multiplicative = mInterpolators[2];
    float const own = node->getCurrentValue();
    bool absoluteJumped = false;
    unsigned s = 0;
    // Each pass covers the span from s to e, in which nothing changes course. A jump makes a span
    // of no length and the loop returns to the same s for the records behind it. A jump to 0.2 and
    // a ramp to 0.6 over 100 samples, both at 0 in a chunk of 256, give spans 0-0, 0-100 and
    // 100-256.
    while (s < len) {
        bool jumped = false;
        for (unsigned i = 0; i < 3; ++i) {
            bool const j = mInterpolators[i].processEventsUpTo(buffers[i], s);
            jumped = jumped || j;
            if (i == 0)
                absoluteJumped = absoluteJumped || j;
        }
        unsigned e = s;
        if (!jumped) {
            int64_t next = INT32_MAX;
            for (unsigned i = 0; i < 3; ++i)
                next = std::min<int64_t>(next, mInterpolators[i].getNextEventTime(s, buffers[i]));
            // At least one sample of progress, or the loop would not end; at most the rest of the
            // chunk.
            e = unsigned(std::clamp<int64_t>(next >> 8, int64_t(s) + 1, int64_t(len)));
        }
        int const n = int(e - s);
        // A jump counts for the rest of the chunk even if its record is not marked automated, so a
        // value sent at a stop still takes effect.
        float const a = absolute.isAutomated() || absoluteJumped ? absolute.getValueIn(n) : own;
        float const v = combine(node, a, additive.isAutomated(), additive.getValueIn(n), multiplicative.isAutomated(),
                                multiplicative.getValueIn(n));
        // Advances all three by the same length to keep them in step, and after the end values
        // were read: getValueIn looks ahead from the current position.
        for (FloatAutomationInterpolator& interpolator : mInterpolators)
            interpolator.ramp(n);
        emit(Record{engine::time_fx1616(s << 8), v, 1, v, n});
        s = e;
    }
    bool const automated = absoluteJumped || absolute.isAutomated();
    float const current = automated ? absolute.getValue() : own;
    bool const modulated = additive.isAutomated() || multiplicative.isAutomated();
    float const modulatedValue = combine(node, current, additive.isAutomated(), additive.getValue(),
                                         multiplicative.isAutomated(), multiplicative.getValue());

    if (mProcessingDelay == 0) {
        mLastValue = current;
        mLastModulatedValue = modulatedValue;
    } else {
        // An entry is due when its sample plus the delay falls inside this chunk. With 512 samples
        // and a delay of 700, a record at sample 400 waits for two chunks, by then stands at -624,
        // and leaves at sample 76.
        int32_t const due = int32_t(len) - mProcessingDelay;
        if (!mValueRing.push(Timed{0, current}) || !mModulatedRing.push(Timed{0, modulatedValue}))
            ++mDropped;
        while (!mEventRing.empty() && (mEventRing.front().time >> 8) < due) {
            Record record = mEventRing.front();
            mEventRing.pop();
            record.time += mProcessingDelay << 8;
            mOutput.addEvent(record);
        }
        // Queued times are rebased to the next chunk after draining, because the test against due
        // uses the current chunk's terms.
        mEventRing.shift(int32_t(len));
        // Of several due values the latest remains; with none due the previous one stands.
        while (!mValueRing.empty() && (mValueRing.front().time >> 8) < due) {
            mLastValue = mValueRing.front().value;
            mValueRing.pop();
        }
        mValueRing.shift(int32_t(len));
        while (!mModulatedRing.empty() && (mModulatedRing.front().time >> 8) < due) {
            mLastModulatedValue = mModulatedRing.front().value;
            mModulatedRing.pop();
        }
        mModulatedRing.shift(int32_t(len));
    }

    // While the user holds the parameter, automation must not overwrite the current value; the
    // modulated value below is still updated.
    if (!node->getManualOverride() && automated) {
        node->setCurrentValue(mLastValue);
        node->reportAutomationValue(node->getCurrentValue());
    }
    node->setModulatedValue(mLastModulatedValue, modulated);
    node->setChainFlag(mSequencers[0]->isPlaying() || mSequencers[1]->isPlaying() || mSequencers[2]->isPlaying());
    node->writeSharedMemoryValue(mLastModulatedValue);
    // The node gets the address of the chain's own buffer, which the next processFloat clears and
    // refills.
    node->setAutomationInput(&mOutput);
}

// These stand last because the specialisations of kindOf and combine have to be declared before
// anything instantiates them.
template class FloatAutomationLaneSequencerChain<DecimalValueAtomNode>;
template class FloatAutomationLaneSequencerChain<PluginDeviceParameterAtomNode>;
template class FloatAutomationLaneSequencerChain<MidiParameterAtomNode>;

} // namespace mvr::core
