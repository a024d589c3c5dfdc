// The node of a plug-in device's contents: the settings the plug-in's processing reads (MPE, pitch-bend
// range, transport alignment, suspension, the MIDI note destination's node) and the parameter atoms'
// nodes as children of type 0 in list order. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginHostProxy.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace mvr::core {

class PluginDeviceContents;

class alignas(64) PluginDeviceContentsNode : public ComponentNodeWithChildren {
public:
    explicit PluginDeviceContentsNode(PluginDeviceContents const* contents);
    // Object-manager thread.
    ~PluginDeviceContentsNode() override;

    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;
    // The device node wires its contents: until the plug-in's audio and notes flow here, the contents
    // give nothing and take their inputs without reading them.
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}

    bool getSupportsMpe() const { return mSupportsMpe; }
    bool getForceMpe() const { return mForceMpe; }
    int32_t getMpePitchBendRange() const { return mMpePitchBendRange; }
    int32_t getTransportTimeAlignmentDelay() const { return mTransportTimeAlignmentDelay; }
    int32_t getAutoSuspend() const { return mAutoSuspend; }
    EngineObjectNode* getMidiNoteDestinationNode() const { return mMidiNoteDestination; }
    // What the plug-in's audio goes through (messages 0 and 3); null when there is none.
    ::PluginHostProxy* getHostProxy() const { return mHostProxy.get(); }
    PluginAudioContext* getAudioContext() const { return mAudioContext.get(); }
    bool hasNoteOutput() const { return mHasNoteOutput; }
    // The first two channels of the first and the second (sidechain) audio input bus; -1 where missing.
    int32_t getMainInputChannel(int i) const { return mMainInput[i]; }
    int32_t getSidechainInputChannel(int i) const { return mSidechainInput[i]; }
    // The latest values of the parameters that cannot be automated (message 15); null when none came.
    std::vector<std::pair<int32_t, float>> const* getNotAutomatableValues() const { return mNotAutomatable; }
    // The request id of the last unload; -1 when none came.
    int32_t getUnloadRequestId() const { return mUnloadRequestId; }
    NodeChildContainer<EngineObjectNode> const& getParameters() const { return mParameters; }
    // Whether the plug-in device is active, handed over by the device's node when its activity changes.
    bool isDeviceActive() const { return mDeviceActive; }
    void setDeviceActive(bool active) { mDeviceActive = active; }

private:
    bool mSupportsMpe = false;
    bool mForceMpe = false;
    int32_t mMpePitchBendRange = 48;
    int32_t mTransportTimeAlignmentDelay = 0;
    int32_t mAutoSuspend = 2;
    EngineObjectNode* mMidiNoteDestination = nullptr;
    int32_t mUnloadRequestId = -1;
    base::core::SmartPtr<::PluginHostProxy> mHostProxy;
    base::core::SmartPtr<PluginAudioContext> mAudioContext;
    bool mHasNoteOutput = false;
    int32_t mMainInput[2] = {-1, -1};
    int32_t mSidechainInput[2] = {-1, -1};
    // Owned: a replaced list goes back to the contents (message 16), never freed on the audio thread.
    std::vector<std::pair<int32_t, float>>* mNotAutomatable = nullptr;
    bool mDeviceActive = false;
    NodeChildContainer<EngineObjectNode> mParameters;
};

} // namespace mvr::core
