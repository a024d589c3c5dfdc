/*
 * Runs one send through a fixed chain of delay, gain and mute, where the pre-fader flag selects
 * the tap that feeds the delay. Taps and flag may arrive in any order: each is stored, and
 * updatePrePost() connects whichever applies. The relevance state starts and stops the amount node
 * and, together with the pending silent block and the delay's own process function, decides
 * whether the chain runs.
 */
#include "src/main/model-cpp/track/SendModuleNode.h"

#include "model-gen/mavro_core/SendValueAtomBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/track/SendModule.h"

namespace mvr::core {

namespace {

constexpr engine::PortType MONO_AUDIO = 0;
constexpr engine::PortType STEREO_AUDIO = 1;
constexpr engine::PortType BOOL_EVENTS = 25;

} // namespace

SendModuleNode::SendModuleNode(SendModule* send)
    : ComponentNodeWithChildren(send), mSend(send), mAmount(send ? send->getSendAmount() : nullptr),
      mOutputDelay(engine::createProcessor<engine::FixedDelayProcessor>(engine::portList(STEREO_AUDIO),
                                                                        engine::portList(STEREO_AUDIO))),
      mGain(engine::createProcessor<engine::MultiplicationProcessor21>(engine::portList(STEREO_AUDIO, MONO_AUDIO),
                                                                       engine::portList(STEREO_AUDIO))),
      mMute(engine::createProcessor<engine::MuteProcessor>(engine::portList(STEREO_AUDIO, BOOL_EVENTS),
                                                           engine::portList(STEREO_AUDIO))) {}

SendModuleNode::~SendModuleNode() = default;

void SendModuleNode::init() {
    ComponentNodeWithChildren::init();
    // Without a model object the send stays post-fader, the value mPreFader starts with.
    if (mSend != nullptr) {
        if (SendValueAtomBase* amount = mSend->getSendAmount())
            EngineObject::assignNodeCreatedInPlace(amount, &mAmount);
        mPreFader = mSend->getPreFaderResult();
        mOutputDelay->setDelay(mSend->getOutputAlignmentCompensationDelay());
    }
    // Two inputs stay open here, the delay's audio and the mute's events; the strip supplies them
    // through connectInport().
    mGain->connectInport(0, mOutputDelay->getOutport(0));
    mGain->connectInport(1, mAmount.getOutport(0));
    mMute->connectInport(0, mGain->getOutport(0));
    mAmount.setParentProcessable(this);
    mMute->setParentProcessable(this);
    mGain->setParentProcessable(this);
    mOutputDelay->setParentProcessable(this);
    // The amount runs only while the send has relevant audio.
    mAmount.stopProcessing();
}

void SendModuleNode::afterInit() {
    ComponentNodeWithChildren::afterInit();
    mAmount.afterInit();
}

// The two taps are only stored, as just one of them may feed the delay at a time. An unknown index
// returns before anything is reconnected.
void SendModuleNode::connectInport(unsigned int index, engine::Outport const* outport) {
    switch (index) {
    case 0:
        mPreFaderTap = outport;
        break;
    case 1:
        mPostFaderTap = outport;
        break;
    case 2:
        mMute->connectInportAllowNull(1, outport);
        break;
    default:
        return;
    }
    updatePrePost();
}

void SendModuleNode::updatePrePost() {
    // With the chosen tap still null the delay keeps its present connection; the later
    // connectInport() call that brings the tap completes the switch.
    if (engine::Outport const* tap = mPreFader ? mPreFaderTap : mPostFaderTap)
        mOutputDelay->connectInport(0, tap);
    mOutputDelay->reconfigureAndNotifyParent();
}

void SendModuleNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() == 0)
        return;
    if (message == SET_PRE_FADER) {
        mPreFader = arguments->getBool(0);
        updatePrePost();
    } else if (message == SET_OUTPUT_ALIGNMENT_DELAY) {
        // The new line comes in the message's block, and the replaced one leaves in it.
        withCarriedDelayLines<DeviceChainDelayLines>(arguments, 1, [&](DeviceChainDelayLines& lines) {
            mOutputDelay->setDelay(arguments->getInt(0), lines.audio);
        });
    }
}

void SendModuleNode::setHasRelevantAudioInput(bool relevant) {
    // The delay is told even when the state is unchanged, and ahead of the reconfiguration below,
    // because chooseProcessFunc() asks whether the delay still has work.
    mOutputDelay->setIsInputRelevant(relevant);
    if (relevant == mHasRelevantAudioInput)
        return;
    mHasRelevantAudioInput = relevant;
    mSilencePending = !relevant;
    if (relevant)
        mAmount.startProcessing();
    else
        mAmount.stopProcessing();
    reconfigureAndNotifyParent();
}

// A send that starts while its strip is quiet leaves the amount resting;
// setHasRelevantAudioInput() wakes it later.
void SendModuleNode::startProcessing() {
    ComponentNodeWithChildren::startProcessing();
    if (mHasRelevantAudioInput)
        mAmount.startProcessing();
}

void SendModuleNode::stopProcessing() {
    // The amount may already be resting, stopped by init() or by quiet input, so it is stopped
    // only when it runs.
    if (mAmount.isProcessing())
        mAmount.stopProcessing();
    ComponentNodeWithChildren::stopProcessing();
}

engine::ProcessableAndProcessFunc SendModuleNode::chooseProcessFunc(engine::ProcessableOptions*) {
    // After the audio ends, mSilencePending holds the send for one block, then the delay for as
    // long as it has a process function, and after that the result is empty.
    if (mHasRelevantAudioInput || mSilencePending || mOutputDelay->getProcessFunc().hasFunction())
        return engine::ProcessableAndProcessFunc::of(this, &SendModuleNode::processf);
    return {};
}

// Audio thread.
void SendModuleNode::processf(engine::Context const* context) {
    if (mHasRelevantAudioInput)
        mAmount.process(context);
    mOutputDelay->process(context);
    mGain->process(context);
    mMute->process(context);
    if (mSilencePending) {
        // Cleared first, because the reconfiguration reads it and would otherwise choose
        // processf() again.
        mSilencePending = false;
        reconfigureAndNotifyParent();
    }
}

} // namespace mvr::core
