// The node of a plug-in parameter atom: a continuous value node that also keeps what the plug-in side
// needs (the plug-in's parameter index, the value its editor shows and where that came from, the
// obsolete flag). Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"

#include <cstdint>

namespace mvr::core {

class PluginDeviceContentsNode;
class PluginDeviceParameterAtom;

class alignas(64) PluginDeviceParameterAtomNode : public DecimalValueAtomNode {
public:
    explicit PluginDeviceParameterAtomNode(PluginDeviceParameterAtom const* atom);

    // "None" for the pending plug-in value.
    static constexpr double NO_PENDING_VALUE = -1.0;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    void writeSharedMemoryValue(float value) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    // Audio thread, once per chunk while awake: the value of the chunk (automation, modulation, clamped to
    // 0..1) goes to the plug-in through the contents' node; during an edit in the plug-in's own editor
    // only the plug-in's own pending value goes, if any.
    void processf(engine::Context const* context);
    // Queues the value for the plug-in unless it was the last one sent; the plug-in's own value is not
    // sent back to a VST 2 plug-in, and goes once, marked as known, to a VST 3 one.
    void sendValueToPlugin(unsigned offset, float value);
    double getLastSentValue() const { return mLastSent; }
    double getPendingPluginValue() const { return mPendingPluginValue; }
    bool isEditingInPluginEditor() const { return mEditingInPluginEditor; }

    // The contents' node that sends this parameter's values to the plug-in (audio thread).
    void setParentAndIndex(PluginDeviceContentsNode* contents, size_t /*index*/) { mContentsNode = contents; }
    PluginDeviceContentsNode* getContentsNode() const { return mContentsNode; }

    int32_t getPluginParamIndex() const { return mPluginParamIndex; }
    double getGuiValue() const { return mGuiValue; }
    bool isGuiValueFromPlugin() const { return mGuiValueFromPlugin; }
    bool isObsolete() const { return mObsolete; }
    bool usesParameterIds() const { return mUsesParameterIds; }

protected:
    // A preset assignment or a plug-in's own value outside an edit in its editor is never recorded.
    bool isValueRecordingSuppressed() const override { return mSuppressRecording; }

private:
    PluginDeviceContentsNode* mContentsNode = nullptr;
    double mLastSent;
    double mPendingPluginValue = NO_PENDING_VALUE;
    bool mEditingInPluginEditor = false;
    bool mSuppressRecording = false;
    int32_t mPluginParamIndex;
    double mGuiValue;
    bool mGuiValueFromPlugin = false;
    bool mObsolete;
    bool mUsesParameterIds;
};

} // namespace mvr::core
