/*
 * Wires one strip's processors into a graph and decides, each time its state changes, whether that
 * graph has to run. Audio goes from inport 0 through the mixer processor, the mute and the output
 * delay; the meter and the sends' post-fader tap read the mixer's output, ahead of the mute.
 * init() makes the lasting connections, while connectInport() supplies the input and keeps it in
 * mInput for sends that are added afterwards. Whether that input carries relevant audio is shared
 * state: it switches the volume and pan nodes, is passed to the meter, the delay and the sends,
 * and feeds the choice of process function.
 */
#include "src/main/model-cpp/track/MixerModuleNode.h"

#include "model-gen/mavro_core/MuteValueAtomBase.h"
#include "model-gen/mavro_core/PanValueAtomBase.h"
#include "model-gen/mavro_core/VolumeValueAtomBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"
#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/track/MixerModule.h"
#include "src/main/model-cpp/track/SendModuleNode.h"

namespace mvr::core {

namespace {

constexpr engine::PortType MONO_AUDIO = 0;
constexpr engine::PortType STEREO_AUDIO = 1;
constexpr engine::PortType INT_EVENTS = 24;
constexpr engine::PortType BOOL_EVENTS = 25;

// A count other than 4 gives three ports, so the count passed in has to match the number of
// letters in the expression.
engine::PortList boolInports(unsigned int count) {
    return count == 4 ? engine::portList(BOOL_EVENTS, BOOL_EVENTS, BOOL_EVENTS, BOOL_EVENTS)
                      : engine::portList(BOOL_EVENTS, BOOL_EVENTS, BOOL_EVENTS);
}

// A source without inports: its one outport carries the value set here until a message changes it,
// so the mute logic starts from the solo state stored in the model.
std::unique_ptr<engine::BoolAttributeProcessor> flag(bool value) {
    auto processor = engine::createProcessor<engine::BoolAttributeProcessor>(engine::portList(),
                                                                            engine::portList(BOOL_EVENTS));
    processor->setValue(value);
    return processor;
}

} // namespace

// The port lists fix the positions that the connection calls below rely on: mixer inport 0 is the
// strip's audio, 1 the volume, 2 the pan and 3 integer events; mute inport 0 is audio and 1 the
// mute result.
MixerModuleNode::MixerModuleNode(MixerModule* module)
    : ComponentNodeWithChildren(module), mModule(module),
      mMixer(engine::createProcessor<engine::MixerModuleProcessor>(
              engine::portList(STEREO_AUDIO, MONO_AUDIO, MONO_AUDIO, INT_EVENTS), engine::portList(STEREO_AUDIO))),
      mMute(engine::createProcessor<engine::MuteProcessor>(engine::portList(STEREO_AUDIO, BOOL_EVENTS),
                                                           engine::portList(STEREO_AUDIO))),
      mSolo(flag(module != nullptr && module->getSolo())),
      mMutedBySolo(flag(module != nullptr && module->getMutedBySoloInPlace())),
      mOutputDelay(engine::createProcessor<engine::FixedDelayProcessor>(engine::portList(STEREO_AUDIO),
                                                                        engine::portList(STEREO_AUDIO))),
      mVolumeNode(module ? module->getVolume() : nullptr), mPanNode(module ? module->getPan() : nullptr),
      mMuteNode(module ? module->getMute() : nullptr) {}

// The meter is the node of the strip's "vu_meter" object; the strip built it and it goes with the strip.
MixerModuleNode::~MixerModuleNode() {
    // The pointer is null for a strip without a module or a meter, and deleting null does nothing.
    delete mMeter;
}

void MixerModuleNode::init() {
    ComponentNodeWithChildren::init();
    if (mModule != nullptr) {
        // The value nodes are members of this object, so each atom is handed the address of the
        // member as its node.
        if (VolumeValueAtomBase* volume = mModule->getVolume())
            EngineObject::assignNodeCreatedInPlace(volume, &mVolumeNode);
        if (PanValueAtomBase* pan = mModule->getPan())
            EngineObject::assignNodeCreatedInPlace(pan, &mPanNode);
        if (MuteValueAtomBase* mute = mModule->getMute())
            EngineObject::assignNodeCreatedInPlace(mute, &mMuteNode);
        // The starting delay needs no carried line, because this runs on the object-manager
        // thread; later changes arrive through onMessage() with one.
        mOutputDelay->setDelay(mModule->getOutputAlignmentCompensationDelay());
        if (VuMeterAtom* meter = mModule->getVuMeter())
            mMeter = dynamic_cast<VuMeterNode*>(meter->createEngineObjectNode());
    }
    mMixer->connectInport(1, mVolumeNode.getOutport(0));
    mMixer->connectInport(2, mPanNode.getOutport(0));
    // The meter reads the mixer's output and not the mute's, so a muted strip still feeds its
    // meter.
    if (mMeter != nullptr) {
        mMeter->connectInport(0, mMixer->getOutport(0));
        mMeter->setInputHasRelevantData(0, mHasRelevantAudioInput);
    }
    mMute->connectInport(0, mMixer->getOutport(0));
    mOutputDelay->connectInport(0, mMute->getOutport(0));
    // This call is virtual, so it belongs in init() and not in the constructor, where a subclass's
    // override would not be reached.
    createMuteExpressionProcessor();
    if (mModule != nullptr)
        initChildType(SENDS, mModule->getSendsRelationship());
    // The meter may be null, hence the test in the loop. The mute logic is not in the list because
    // installMuteExpression() sets its parent itself, also when the logic is replaced later.
    for (engine::Processable* part : std::initializer_list<engine::Processable*>{
                 mMixer.get(), mMute.get(), mSolo.get(), mMutedBySolo.get(), mOutputDelay.get(), &mVolumeNode,
                 &mPanNode, &mMuteNode, static_cast<engine::Processable*>(mMeter)}) {
        if (part != nullptr)
            part->setParentProcessable(this);
    }
    // Volume and pan run only while the strip has relevant audio.
    mVolumeNode.stopProcessing();
    mPanNode.stopProcessing();
}

void MixerModuleNode::afterInit() {
    ComponentNodeWithChildren::afterInit();
    for (EngineObjectNode* send : mSends.getChildren())
        send->afterInit();
    mVolumeNode.afterInit();
    mPanNode.afterInit();
    mMuteNode.afterInit();
    // A new strip's meter shows a cleared readout and sleeps until relevant audio arrives.
    if (mMeter != nullptr) {
        mMeter->afterInit();
        mMeter->configureProcessFunc();
        mMeter->clearBuffers();
    }
}

void MixerModuleNode::createMuteExpressionProcessor() {
    installMuteExpression(MUTE_EXPRESSION, 3);
}

// The letters follow the inports: a is 0, b is 1, c is 2. With "!b&(a|c)", a = 1, b = 0, c = 0
// gives 1 and the strip is silent; setting b = 1 gives 0, so a soloed strip sounds even when its
// mute atom is on. With four inputs, inport 3 is left for the caller to connect.
void MixerModuleNode::installMuteExpression(char const* expression, unsigned int inputs) {
    auto logic = engine::createProcessor<engine::BoolExpressionProcessor>(boolInports(inputs),
                                                                          engine::portList(BOOL_EVENTS));
    logic->setExpression(expression);
    logic->connectInport(0, mMuteNode.getOutport(0));
    logic->connectInport(1, mSolo->getOutport(0));
    logic->connectInport(2, mMutedBySolo->getOutport(0));
    // The mute is moved to the new logic before the assignment below destroys the old one; in the
    // reverse order it would be left pointing at a destroyed outport.
    mMute->connectInport(1, logic->getOutport(0));
    logic->setParentProcessable(this);
    mMuteExpression = std::move(logic);
}

// A null outport is accepted and also stored, which leaves the strip without an input. Indices
// other than 0 are ignored.
void MixerModuleNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    mMixer->connectInportAllowNull(0, outport);
    mInput = outport;
    // The hook runs when the mixer and mInput already hold the new input but the sends do not yet.
    onConnectInput();
    for (EngineObjectNode* send : mSends.getChildren())
        static_cast<SendModuleNode*>(send)->connectInport(0, outport);
}

engine::Outport* MixerModuleNode::getOutport(unsigned int index) {
    switch (index) {
    case 0:
        return mOutputDelay->getOutport(0);
    case 1:
        return mMute->getOutport(0);
    // Null until init() has installed the logic.
    case 2:
        return mMuteExpression ? mMuteExpression->getOutport(0) : nullptr;
    default:
        return nullptr;
    }
}

// Each message handled here reads argument 0, so one without arguments is dropped before the
// switch.
void MixerModuleNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() == 0)
        return;
    switch (message) {
    case SET_OUTPUT_ALIGNMENT_DELAY:
        // The new line comes in the message's block, and the replaced one leaves in it.
        withCarriedDelayLines<DeviceChainDelayLines>(arguments, 1, [&](DeviceChainDelayLines& lines) {
            mOutputDelay->setDelay(arguments->getInt(0), lines.audio);
        });
        break;
    // The flags only change their value here; the mute logic picks it up in processf(), where both
    // flags run before it.
    case SET_SOLO:
        mSolo->setValue(arguments->getBool(0));
        break;
    case SET_MUTED_BY_SOLO_IN_PLACE:
        mMutedBySolo->setValue(arguments->getBool(0));
        break;
    default:
        break;
    }
}

SendModuleNode* MixerModuleNode::getSendAt(size_t index) const {
    return mSends.getTypedChildAt(index);
}

// The container is handed out for changes although this method is const, hence the const_cast.
// Other child types have no container and give null.
NodeChildContainerBase* MixerModuleNode::getChildContainer(unsigned int childType) const {
    return childType == SENDS ? const_cast<NodeChildContainer<SendModuleNode>*>(&mSends) : nullptr;
}

void MixerModuleNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != SENDS)
        unknownChildType();
    auto* send = static_cast<SendModuleNode*>(child);
    mSends.addChild(child, index);
    // mInput is still null when the strip has no input yet; connectInport() then passes the tap on
    // later. The mute source comes from a virtual method, so a subclass can mute its sends by
    // something other than the mute atom.
    send->connectInport(0, mInput);
    send->connectInport(1, mMixer->getOutport(0));
    send->connectInport(2, getEffectiveSendMute()->getOutport(0));
    // setHasRelevantAudioInput() forwards changes only, so a new send has to be given the current
    // state here.
    send->setHasRelevantAudioInput(mHasRelevantAudioInput);
    send->setParentProcessable(this);
    reconfigureAndNotifyParent();
}

// The index alone picks the send to remove; the node argument is not used.
void MixerModuleNode::doRemoveChildNode(unsigned int childType, EngineObjectNode*, size_t index) {
    if (childType != SENDS)
        unknownChildType();
    mSends.removeChild(index);
    reconfigureAndNotifyParent();
}

void MixerModuleNode::doClearChildNodes(unsigned int childType) {
    if (childType != SENDS)
        unknownChildType();
    mSends.clearChildren();
    reconfigureAndNotifyParent();
}

// Lets the strip run on after its input goes quiet. First mSilencePending holds it for one block,
// then the delay's process function for as long as the delay keeps one, then those of the meter
// and the sends; when none is left the result is false.
bool MixerModuleNode::partsNeedProcessing() const {
    if (mHasRelevantAudioInput || mSilencePending || mOutputDelay->getProcessFunc().hasFunction() ||
        (mMeter != nullptr && mMeter->getProcessFunc().hasFunction()))
        return true;
    for (EngineObjectNode* send : mSends.getChildren())
        if (send->getProcessFunc().hasFunction())
            return true;
    return false;
}

// An empty result takes the strip out of processing. The value nodes count as well, so a mute node
// with work to do keeps the strip running without audio.
engine::ProcessableAndProcessFunc MixerModuleNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (partsNeedProcessing() || mVolumeNode.getProcessFunc().hasFunction() ||
        mPanNode.getProcessFunc().hasFunction() || mMuteNode.getProcessFunc().hasFunction())
        return engine::ProcessableAndProcessFunc::of(this, &MixerModuleNode::processf);
    return {};
}

// Only the mute node follows the strip's start and stop; volume and pan are switched by
// setHasRelevantAudioInput().
void MixerModuleNode::startProcessing() {
    ComponentNodeWithChildren::startProcessing();
    mMuteNode.startProcessing();
}

void MixerModuleNode::stopProcessing() {
    ComponentNodeWithChildren::stopProcessing();
    mMuteNode.stopProcessing();
    // Both level buffers silent, the record cleared and marked for the next update.
    if (mMeter != nullptr)
        mMeter->clearBuffers();
}

void MixerModuleNode::clearBuffers() {
    if (mMeter != nullptr)
        mMeter->clearBuffers();
}

// An unchanged state returns early, so the value nodes are not started or stopped twice and no
// extra silent block is requested.
void MixerModuleNode::setHasRelevantAudioInput(bool relevant) {
    if (relevant == mHasRelevantAudioInput)
        return;
    mHasRelevantAudioInput = relevant;
    // Set on both edges: audio that returns before the silent block has run cancels it.
    mSilencePending = !relevant;
    mOutputDelay->setIsInputRelevant(relevant);
    if (mMeter != nullptr)
        mMeter->setInputHasRelevantData(0, relevant);
    for (EngineObjectNode* send : mSends.getChildren())
        static_cast<SendModuleNode*>(send)->setHasRelevantAudioInput(relevant);
    if (relevant) {
        mVolumeNode.startProcessing();
        mPanNode.startProcessing();
    } else {
        mVolumeNode.stopProcessing();
        mPanNode.stopProcessing();
    }
    // Comes last because chooseProcessFunc() looks at the process functions of the delay, the
    // meter, the sends and the value nodes, which the steps above may have changed.
    reconfigureAndNotifyParent();
}

// Audio thread.
void MixerModuleNode::processf(engine::Context const* context) {
    // The order follows the connections, so each part reads what its sources produced in this same
    // block: values and flags first, then the mixer, the mute logic, the mute and the delay.
    if (mHasRelevantAudioInput) {
        mVolumeNode.process(context);
        mPanNode.process(context);
    }
    mMuteNode.process(context);
    processEffectiveSendMute(context);
    mSolo->process(context);
    mMutedBySolo->process(context);
    mMixer->process(context);
    if (mMeter != nullptr)
        mMeter->process(context);
    if (mMuteExpression)
        mMuteExpression->process(context);
    mMute->process(context);
    mOutputDelay->process(context);
    // The sends come last because they read the mixer's output and the send mute of this block.
    for (EngineObjectNode* send : mSends.getChildren())
        send->process(context);
    // The flag is cleared before the reconfiguration, since partsNeedProcessing() reads it and
    // would otherwise keep the strip running.
    if (mSilencePending) {
        mSilencePending = false;
        reconfigureAndNotifyParent();
    }
}

} // namespace mvr::core
