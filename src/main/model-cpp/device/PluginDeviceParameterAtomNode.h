// The node of a plug-in parameter atom: a continuous value node that also keeps what the plug-in side
// needs (the plug-in's parameter index, the value its editor shows and where that came from, the
// obsolete flag). Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/atoms/DecimalValueAtomNode.h"

#include <cstdint>

namespace mvr::core {

class PluginDeviceContentsNode;
class PluginDeviceParameterAtom;

class alignas(64) PluginDeviceParameterAtomNode : public DecimalValueAtomNode {
public:
    explicit PluginDeviceParameterAtomNode(PluginDeviceParameterAtom const* atom);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    void writeSharedMemoryValue(float value) override;

    // The contents' node that sends this parameter's values to the plug-in (audio thread).
    void setParentAndIndex(PluginDeviceContentsNode* contents, size_t /*index*/) { mContentsNode = contents; }
    PluginDeviceContentsNode* getContentsNode() const { return mContentsNode; }

    int32_t getPluginParamIndex() const { return mPluginParamIndex; }
    double getGuiValue() const { return mGuiValue; }
    bool isGuiValueFromPlugin() const { return mGuiValueFromPlugin; }
    bool isObsolete() const { return mObsolete; }
    bool usesParameterIds() const { return mUsesParameterIds; }

private:
    PluginDeviceContentsNode* mContentsNode = nullptr;
    int32_t mPluginParamIndex;
    double mGuiValue;
    bool mGuiValueFromPlugin = false;
    bool mObsolete;
    bool mUsesParameterIds;
};

} // namespace mvr::core
