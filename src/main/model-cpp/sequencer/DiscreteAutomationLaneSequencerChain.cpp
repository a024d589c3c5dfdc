/*
 * Carries automation steps from a sequencer to a value node, one chunk at a time, for three
 * sequencer and node pairings. Each chunk runs the sequencer, queues its steps in a ring, takes
 * out those whose delay has elapsed, and then hands the last one's value to the node. The value
 * and its automated flag persist between chunks, so the node can still be brought into line when
 * no new step arrives. The shared template holds the timing. The specialisations of deliver and
 * writeReadout hold what differs per node type.
 */
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/atoms/values/AbstractIntegerValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/sequencer/BoolAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/EnumAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/TimeSignatureAutomationEventSequencerProcessor.h"

#include <algorithm>
#include <cstring>

namespace mvr::core {

namespace {

// A node built in place has no model object to tell.
void report(ValueAtomNode* node, unsigned int message, engine::Arguments* arguments) {
    // Ownership of the arguments ends here either way: they go out with the message or are
    // deleted, so a caller must not use them afterwards.
    if (node->getModelObject() != nullptr)
        node->sendMessage(message, arguments);
    else
        delete arguments;
}

template <typename Sequencer>
engine::ProcessorSpecification const& sequencerSpecification() {
    // One specification per sequencer type, built on the first call and kept for the rest of the
    // program, so the returned reference stays valid for each later chain of that type.
    static engine::ProcessorSpecification const spec(
        engine::processorCreator<Sequencer>(), engine::portList(AutomationLaneSequencerChainBase::CLIP_EVENT_PORT_TYPE),
        engine::portList(Sequencer::PORT_TYPE), 0);
    return spec;
}

template <typename Sequencer>
constexpr AutomationLaneSequencerChainBase::Kind kindOf() {
    // The last branch is a catch-all: a further sequencer type without its own branch would be
    // labelled TIME_SIGNATURE without a compile error.
    if constexpr (std::is_same_v<Sequencer, BoolAutomationEventSequencerProcessor>)
        return AutomationLaneSequencerChainBase::BOOL;
    else if constexpr (std::is_same_v<Sequencer, EnumAutomationEventSequencerProcessor>)
        return AutomationLaneSequencerChainBase::ENUM;
    else
        return AutomationLaneSequencerChainBase::TIME_SIGNATURE;
}

// The value as automation writing records it, 0..1.
double normalizedValueOf(BooleanValueAtomNode const& node) {
    return node.getValue() ? 1.0 : 0.0;
}

double normalizedValueOf(AbstractIntegerValueAtomNode const& node) {
    return node.getNormalizedValue(node.getValue());
}

// The chain drives the value when its last delivered step was automated, the value is not held by the
// user and the recorder is not writing it.
bool drives(bool automated, ValueAtomNode const* node) {
    return automated && !node->getManualOverride() && !node->isWritingAutomation();
}

double normalizedValueOf(TimeSignatureValueAtomNode const& node) {
    return TimeSignatureValueAtomNode::getNormalizedValue(node.getCurrentSignature());
}

} // namespace

template <typename S, typename N, typename V>
DiscreteAutomationLaneSequencerChain<S, N, V>::DiscreteAutomationLaneSequencerChain()
    : AutomationLaneSequencerChainBase(kindOf<S>(), 1),
      mSequencer(std::make_unique<S>(sequencerSpecification<S>(), engine::ProcessorEnvironment())) {
    // The sequencer takes its clip commands from the chain's first command port.
    mSequencer->connectInport(0, &mCommands[0]);
}

// Defaulted here instead of in the header because destroying the unique_ptr needs the complete
// sequencer type, which this file includes.
template <typename S, typename N, typename V>
DiscreteAutomationLaneSequencerChain<S, N, V>::~DiscreteAutomationLaneSequencerChain() = default;

template <typename S, typename N, typename V>
EventSequencerProcessor* DiscreteAutomationLaneSequencerChain<S, N, V>::getSequencer(unsigned index) {
    return index == 0 ? mSequencer.get() : nullptr;
}

template <typename S, typename N, typename V>
engine::EventBufferBase const* DiscreteAutomationLaneSequencerChain<S, N, V>::getSequencerOutput(unsigned index) {
    return index == 0 ? mSequencer->getOutputBuffer() : nullptr;
}

template <typename S, typename N, typename V>
void DiscreteAutomationLaneSequencerChain<S, N, V>::setProcessingDelay(int32_t samples) {
    // With RING at 2048 the range is 0 to 2047 samples: 3000 becomes 2047 and -5 becomes 0. The
    // call is qualified because an unqualified one would recurse into this override.
    AutomationLaneSequencerChainBase::setProcessingDelay(std::clamp(samples, int32_t(0), int32_t(RING - 1)));
}

template <>
void DiscreteAutomationLaneSequencerChain<BoolAutomationEventSequencerProcessor, BooleanValueAtomNode, bool>::deliver(
    BooleanValueAtomNode* node) {
    // When the chain does not drive the node, the node's own value is chosen, so the comparison
    // below is equal and nothing is set or reported.
    bool const value = drives(isAutomated(), node) ? mCurrent : node->getValue();
    if (value == node->getValue())
        return;
    node->setBooleanValue(value);
    report(node, ValueAtom::REPORT_AUTOMATION_VALUE, engine::Arguments::create<bool>(value));
}

template <>
void DiscreteAutomationLaneSequencerChain<EnumAutomationEventSequencerProcessor, AbstractIntegerValueAtomNode,
                                          int>::deliver(AbstractIntegerValueAtomNode* node) {
    int const value = drives(isAutomated(), node) ? mCurrent : node->getValue();
    if (value == node->getValue())
        return;
    node->setIntegerValue(value);
    report(node, ValueAtom::REPORT_AUTOMATION_VALUE, engine::Arguments::create<int>(value));
}

template <>
void DiscreteAutomationLaneSequencerChain<TimeSignatureAutomationEventSequencerProcessor, TimeSignatureValueAtomNode,
                                          engine::TimeSignature>::deliver(TimeSignatureValueAtomNode* node) {
    // Returning early leaves the signature alone, also while the sequencer plays clip automation,
    // although processTimeline has already updated mCurrent.
    if (!isAutomated() || node->getManualOverride() || mSequencer->playsClipAutomation())
        return;
    // The setter's result decides whether the model is told, in place of the comparison the other
    // two versions make.
    if (node->setSignatureFromAutomation(mCurrent))
        report(node, TimeSignatureValueAtomNode::REPORT_SIGNATURE,
               engine::Arguments::create<engine::TimeSignature>(mCurrent));
}

namespace {

void writeWord(ValueAtomNode* node, int32_t value) {
    // The node may have no location to give, in which case nothing is written.
    if (void* record = node->getSharedMemoryValueLocation(sizeof(int32_t)))
        std::memcpy(record, &value, sizeof(int32_t));
}

} // namespace

template <>
void DiscreteAutomationLaneSequencerChain<BoolAutomationEventSequencerProcessor, BooleanValueAtomNode,
                                          bool>::writeReadout(BooleanValueAtomNode* node) {
    writeWord(node, node->getValue() ? 1 : 0);
}

template <>
void DiscreteAutomationLaneSequencerChain<EnumAutomationEventSequencerProcessor, AbstractIntegerValueAtomNode,
                                          int>::writeReadout(AbstractIntegerValueAtomNode* node) {
    writeWord(node, node->getValue());
}

template <>
void DiscreteAutomationLaneSequencerChain<TimeSignatureAutomationEventSequencerProcessor, TimeSignatureValueAtomNode,
                                          engine::TimeSignature>::writeReadout(TimeSignatureValueAtomNode* node) {
    node->setSharedMemoryModulationValue(node->getCurrentSignature());
}

// Audio thread from here on.

template <typename S, typename N, typename V>
void DiscreteAutomationLaneSequencerChain<S, N, V>::processTimeline(engine::Context const* ctx,
                                                                    ValueAtomNode* valueNode) {
    auto const len = int32_t(ctx->getLen());
    auto* node = static_cast<N*>(valueNode);
    if (mArrangementTimeline != nullptr && node != nullptr) {
        // Runs before the sequencer, so it reports the node value and automated state left by
        // earlier chunks, not the steps produced below.
        reportValueForWriting(ctx, node, normalizedValueOf(*node), isAutomated());
        mSequencer->processf(ctx);
        mOutput.clear();
        auto const* produced = mSequencer->getOutputBuffer();
        // A step that finds the ring full is lost and only counted.
        for (unsigned i = 0; i < produced->getCount(); ++i)
            if (!mRing.push(*produced->getEvent(i)))
                ++mDropped;
        // A step is due if its sample plus the delay falls inside this chunk. With len 64 and
        // delay 100, due is -36: a step at sample 10 waits, stands at -54 after the shift, and
        // then leaves at -54 + 100 = 46 of the next chunk. Only the front is tested, so the ring
        // relies on steps arriving in time order.
        int32_t const due = len - mProcessingDelay;
        while (!mRing.empty() && (mRing.front().time >> 8) < due) {
            Record record = mRing.front();
            mRing.pop();
            record.time += mProcessingDelay << 8;
            mOutput.addEvent(record);
            // If several steps fall due in one chunk, mOutput keeps them all but the last one sets
            // the value the node receives.
            mCurrent = record.value;
            mPlaybackMode = record.isAutomated;
            mLastTime = record.time;
        }
        // Must follow the loop above, which compares times relative to the current chunk; the
        // waiting steps are moved to the next chunk's time base.
        mRing.shift(len);
        bool const active = mSequencer->isPlaying() || produced->getCount() > 0 || mOutput.getCount() > 0;
        // Keeps delivery going until a step from the end of this chunk could have emerged. With
        // len 64 and delay 100 the countdown is 163, then 99 and 35 in the next two chunks, which
        // still deliver if idle, and then 0.
        if (isBusy(ctx) || active)
            mWakeCountdown = len - 1 + mProcessingDelay;
        if (mWakeCountdown >= 1) {
            bool const playsClip = mSequencer->playsClipAutomation();
            if (playsClip != node->isPlayingClipLauncherAutomation())
                node->setIsPlayingClipLauncherAutomation(playsClip);
            deliver(node);
            // The readout is written even if deliver changed nothing, so it also follows values
            // set on the node by other means.
            if (!node->isProcessing())
                writeReadout(node);
        }
    }
    // Outside the condition, so the countdown also runs down and the restart request is also
    // cleared in chunks without a timeline or node.
    mWakeCountdown = std::max(0, mWakeCountdown - len);
    mRestartRequested = false;
}

// The template bodies live in this file, so other files can link only these three forms. A new one
// needs its own deliver and writeReadout, specialised before this point, and a line here.
template class DiscreteAutomationLaneSequencerChain<BoolAutomationEventSequencerProcessor, BooleanValueAtomNode, bool>;
template class DiscreteAutomationLaneSequencerChain<EnumAutomationEventSequencerProcessor, AbstractIntegerValueAtomNode,
                                                    int>;
template class DiscreteAutomationLaneSequencerChain<TimeSignatureAutomationEventSequencerProcessor,
                                                    TimeSignatureValueAtomNode, engine::TimeSignature>;

} // namespace mvr::core
