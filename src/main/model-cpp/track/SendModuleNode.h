// The engine side of a send: the chosen tap (before or after the fader) -> output alignment delay ->
// gain by the send amount -> mute by the strip's mute atom. Outport 0 is the send's signal. The mixer
// node connects inport 0 to the strip's input (pre-fader tap), inport 1 to its mixer processor's output
// (post-fader tap) and inport 2 to its mute atom. While the strip has no relevant audio the amount node
// rests and the send runs only while its delay has a tail.
// Threads: built on the "Object Manager" thread; messages and processing on the audio thread.
#pragma once

#include "src/main/cpp/processor/ArithmeticProcessors.h"
#include "src/main/cpp/processor/FixedDelayProcessor.h"
#include "src/main/cpp/processor/MuteProcessor.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"

#include <memory>

namespace mvr::core {

class SendModule;

class alignas(64) SendModuleNode : public ComponentNodeWithChildren {
public:
    // Model to node.
    static constexpr unsigned int SET_PRE_FADER = 0;
    static constexpr unsigned int SET_OUTPUT_ALIGNMENT_DELAY = 1;

    // send may be null (a send without a model object, for tests).
    explicit SendModuleNode(SendModule* send);
    ~SendModuleNode() override;

    void init() override;
    void afterInit() override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? mMute->getOutport(0) : nullptr; }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void startProcessing() override;
    void stopProcessing() override;
    // The send's parts are members, never child changes: a change of any type is ignored.
    void doAddChildNode(unsigned int, EngineObjectNode*, size_t) override {}
    void doRemoveChildNode(unsigned int, EngineObjectNode*, size_t) override {}
    void doClearChildNodes(unsigned int) override {}

    void processf(engine::Context const* context);
    // Reconnects the delay's input to the tap the pre-fader flag chooses, when that tap exists.
    void updatePrePost();
    void setHasRelevantAudioInput(bool relevant);
    bool hasRelevantAudioInput() const { return mHasRelevantAudioInput; }
    bool isPreFader() const { return mPreFader; }

    DecimalValueAtomNode& getAmountNode() { return mAmount; }
    engine::FixedDelayProcessor& getOutputDelay() { return *mOutputDelay; }

private:
    SendModule* const mSend;
    DecimalValueAtomNode mAmount;
    std::unique_ptr<engine::FixedDelayProcessor> mOutputDelay;
    std::unique_ptr<engine::MultiplicationProcessor21> mGain;
    std::unique_ptr<engine::MuteProcessor> mMute;
    engine::Outport const* mPreFaderTap = nullptr;
    engine::Outport const* mPostFaderTap = nullptr;
    bool mPreFader = false;
    bool mHasRelevantAudioInput = false;
    // Set when the input stops being relevant: the parts run one more block on the quiet input, so that
    // the outports hold silence, not the last block that sounded, once the strip stops.
    bool mSilencePending = false;
};

} // namespace mvr::core
