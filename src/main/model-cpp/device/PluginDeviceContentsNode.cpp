#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"

#include "src/main/model-cpp/routing/EngineDeviceMidiNoteDestination.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/PluginDeviceContents.h"

namespace mvr::core {

PluginDeviceContentsNode::PluginDeviceContentsNode(PluginDeviceContents const* contents)
    : ComponentNodeWithChildren(contents), mSupportsMpe(contents->getSupportsMpe()), mForceMpe(contents->getForceMpe()),
      mMpePitchBendRange(contents->getMpePitchBendRange()),
      mTransportTimeAlignmentDelay(contents->getTransportTimeAlignmentDelay()),
      mAutoSuspend(contents->getAutoSuspend() != nullptr ? contents->getAutoSuspend()->getId() : 2) {}

void PluginDeviceContentsNode::init() {
    ComponentNodeWithChildren::init();
    auto* contents = const_cast<PluginDeviceContents*>(static_cast<PluginDeviceContents const*>(getModelObject()));
    initChildType(PluginDeviceContents::PARAMETERS, contents->getParametersRelationship());
    if (auto* destination = dynamic_cast<EngineObject*>(contents->getMidiNoteDestination()))
        mMidiNoteDestination = destination->createEngineObjectNodeHierarchy();
}

PluginDeviceContentsNode::~PluginDeviceContentsNode() {
    delete mNotAutomatable;
}

// Audio thread.
void PluginDeviceContentsNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    switch (message) {
    case PluginDeviceContents::SET_TRANSPORT_TIME_ALIGNMENT_DELAY:
        if (hasValue)
            mTransportTimeAlignmentDelay = arguments->getInt(0);
        break;
    case PluginDeviceContents::SET_MIDI_NOTE_DESTINATION:
        mMidiNoteDestination = hasValue ? static_cast<EngineObjectNode*>(arguments->getPointer(0)) : nullptr;
        break;
    case PluginDeviceContents::SET_SUPPORTS_MPE:
        if (hasValue)
            mSupportsMpe = arguments->getBool(0);
        break;
    case PluginDeviceContents::SET_FORCE_MPE:
        if (hasValue)
            mForceMpe = arguments->getBool(0);
        break;
    case PluginDeviceContents::SET_MPE_PITCH_BEND_RANGE:
        if (hasValue)
            mMpePitchBendRange = arguments->getInt(0);
        break;
    case PluginDeviceContents::SET_AUTO_SUSPEND:
        if (hasValue)
            mAutoSuspend = arguments->getInt(0);
        break;
    case PluginDeviceContents::SET_HOST_PROXY:
        if (arguments != nullptr && arguments->getCount() >= 3) {
            // Each pointer came with a reference for this node: take our own, then drop that one.
            auto* proxy = static_cast<::PluginHostProxy*>(arguments->getPointer(0));
            auto* context = static_cast<PluginAudioContext*>(arguments->getPointer(1));
            mHostProxy = proxy;
            mAudioContext = context;
            if (proxy != nullptr)
                proxy->decrementRefCount();
            if (context != nullptr)
                context->decrementRefCount();
            mHasNoteOutput = arguments->getBool(2);
        }
        break;
    case PluginDeviceContents::SET_MAIN_INPUT_CHANNELS:
        if (arguments != nullptr && arguments->getCount() >= 2) {
            mMainInput[0] = arguments->getInt(0);
            mMainInput[1] = arguments->getInt(1);
        }
        break;
    case PluginDeviceContents::SET_SIDECHAIN_INPUT_CHANNELS:
        if (arguments != nullptr && arguments->getCount() >= 2) {
            mSidechainInput[0] = arguments->getInt(0);
            mSidechainInput[1] = arguments->getInt(1);
        }
        break;
    case PluginDeviceContents::SET_NOT_AUTOMATABLE_VALUES:
        if (hasValue) {
            auto* list = static_cast<std::vector<std::pair<int32_t, float>>*>(arguments->getPointer(0));
            if (mNotAutomatable != nullptr)
                sendMessage(PluginDeviceContents::RETURN_NOT_AUTOMATABLE_VALUES,
                            engine::Arguments::createWithPointer(mNotAutomatable));
            mNotAutomatable = list;
        }
        break;
    case PluginDeviceContents::HOST_PROXY_DIED:
        if (hasValue && arguments->getPointer(0) == mHostProxy.get()) {
            mHostProxy = nullptr;
            mAudioContext = nullptr;
        }
        break;
    case PluginDeviceContents::UNLOAD_PLUGIN:
        if (hasValue)
            mUnloadRequestId = arguments->getInt(0);
        break;
    default:
        ComponentNodeWithChildren::onMessage(message, arguments);
        break;
    }
}

NodeChildContainerBase* PluginDeviceContentsNode::getChildContainer(unsigned int childType) const {
    return childType == PluginDeviceContents::PARAMETERS
               ? const_cast<NodeChildContainer<EngineObjectNode>*>(&mParameters)
               : nullptr;
}

void PluginDeviceContentsNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType == PluginDeviceContents::PARAMETERS)
        mParameters.addChild(child, index);
}

void PluginDeviceContentsNode::doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType == PluginDeviceContents::PARAMETERS)
        mParameters.removeChild(child, index);
}

void PluginDeviceContentsNode::doClearChildNodes(unsigned int childType) {
    if (childType == PluginDeviceContents::PARAMETERS)
        mParameters.clearChildren();
}

} // namespace mvr::core
