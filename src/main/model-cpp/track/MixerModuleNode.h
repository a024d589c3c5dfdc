// The engine side of a fader strip. Per block: volume and pan (only while the strip has relevant audio),
// the mute atom and the two solo flags, the mixer processor (volume, pan, crossfader), the mute logic and
// the mute processor, the output alignment delay, then the sends in list order. The mute logic is a
// boolean expression over the mute atom (a), "solo" (b), "muted_by_solo_in_place" (c) and, for track
// mixers in a document, "solo_as_cue" (d); its result silences the strip. Sends are muted by the mute
// atom alone. While the strip has no relevant audio the volume and pan nodes and the sends' amount nodes
// rest.
//
// Outports: 0 the delayed output, 1 the output before the alignment delay, 2 the effective mute (bool
// events, true = muted). Inport 0: the strip's audio. Child type 0: the send nodes.
//
// Threads: built and initialised on the "Object Manager" thread; messages, child changes and processing
// on the audio thread.
#pragma once

#include "src/main/cpp/processor/BoolAttributeProcessor.h"
#include "src/main/cpp/processor/BoolExpressionProcessor.h"
#include "src/main/cpp/processor/FixedDelayProcessor.h"
#include "src/main/cpp/processor/MixerModuleProcessor.h"
#include "src/main/cpp/processor/MuteProcessor.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <memory>

namespace mvr::core {

class MixerModule;
class SendModuleNode;
class VuMeterNode;

class alignas(64) MixerModuleNode : public ComponentNodeWithChildren {
public:
    // Model to node.
    static constexpr unsigned int SET_OUTPUT_ALIGNMENT_DELAY = 0;
    static constexpr unsigned int SET_SOLO = 1;
    static constexpr unsigned int SET_MUTED_BY_SOLO_IN_PLACE = 2;
    static constexpr unsigned int SENDS = 0;

    static constexpr char const* MUTE_EXPRESSION = "!b&(a|c)";
    static constexpr char const* MUTE_EXPRESSION_WITH_SOLO_AS_CUE = "(!b|d)&(a|c)";

    // module may be null (a strip without a model object, for tests): its parts then start at their
    // defaults.
    explicit MixerModuleNode(MixerModule* module);
    ~MixerModuleNode() override;

    // The part whose outport 0 (bool events) mutes the sends: here the mute atom's node.
    virtual engine::Processable* getEffectiveSendMute() { return &mMuteNode; }
    // Builds the three-input mute logic.
    virtual void createMuteExpressionProcessor();
    // After inport 0 was connected.
    virtual void onConnectInput() {}

    void init() override;
    void afterInit() override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    engine::Outport* getOutport(unsigned int index) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void startProcessing() override;
    void stopProcessing() override;
    void clearBuffers() override;

    void processf(engine::Context const* context);
    void setHasRelevantAudioInput(bool relevant);
    bool hasRelevantAudioInput() const { return mHasRelevantAudioInput; }

    engine::MixerModuleProcessor& getMixerProcessor() { return *mMixer; }
    engine::MuteProcessor& getMuteProcessor() { return *mMute; }
    engine::FixedDelayProcessor& getOutputDelay() { return *mOutputDelay; }
    engine::BoolAttributeProcessor& getSoloFlag() { return *mSolo; }
    engine::BoolAttributeProcessor& getMutedBySoloFlag() { return *mMutedBySolo; }
    engine::BoolExpressionProcessor* getMuteExpression() const { return mMuteExpression.get(); }
    DecimalValueAtomNode& getVolumeNode() { return mVolumeNode; }
    DecimalValueAtomNode& getPanNode() { return mPanNode; }
    BooleanValueAtomNode& getMuteNode() { return mMuteNode; }
    BooleanValueAtomNode const& getMuteNode() const { return mMuteNode; }
    VuMeterNode* getMeter() const { return mMeter; }
    SendModuleNode* getSendAt(size_t index) const;
    size_t getSendCount() const { return mSends.getChildCount(); }

protected:
    // Replaces the mute logic by one of inputs 3 or 4 over the letters above; the result drives the mute
    // processor. Object-manager thread.
    void installMuteExpression(char const* expression, unsigned int inputs);
    // Runs the effective send mute when it is a part of its own (after the mute atom, before the sends).
    virtual void processEffectiveSendMute(engine::Context const* /*context*/) {}
    engine::Outport const* getInput() const { return mInput; }
    // Whether relevant audio, the delay's tail or a send asks for processing (the volume, pan and mute
    // nodes aside).
    bool partsNeedProcessing() const;

    MixerModule* const mModule;

private:
    std::unique_ptr<engine::MixerModuleProcessor> mMixer;
    std::unique_ptr<engine::MuteProcessor> mMute;
    std::unique_ptr<engine::BoolAttributeProcessor> mSolo;
    std::unique_ptr<engine::BoolAttributeProcessor> mMutedBySolo;
    std::unique_ptr<engine::FixedDelayProcessor> mOutputDelay;
    std::unique_ptr<engine::BoolExpressionProcessor> mMuteExpression;
    DecimalValueAtomNode mVolumeNode;
    DecimalValueAtomNode mPanNode;
    BooleanValueAtomNode mMuteNode;
    NodeChildContainer<SendModuleNode> mSends;
    VuMeterNode* mMeter = nullptr;
    engine::Outport const* mInput = nullptr;
    bool mHasRelevantAudioInput = false;
    // Set when the input stops being relevant: the parts run one more block on the quiet input, so that
    // the outports hold silence, not the last block that sounded, once the strip stops.
    bool mSilencePending = false;
};

} // namespace mvr::core
