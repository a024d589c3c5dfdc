#include "src/main/model-cpp/device/PluginDeviceParameterAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/PluginDeviceParameterAtom.h"
#include "src/main/model-cpp/sequencer/FloatAutomationLaneSequencerChain.h"

#include <cstring>

namespace mvr::core {

PluginDeviceParameterAtomNode::PluginDeviceParameterAtomNode(PluginDeviceParameterAtom const* atom)
    : DecimalValueAtomNode(atom, static_cast<float>(atom->getGuiValue())),
      mPluginParamIndex(atom->getPluginParamIndex()), mGuiValue(atom->getGuiValue()), mObsolete(atom->getIsObsolete()),
      mUsesParameterIds(atom->usesParameterIds()) {}

// Object-manager thread.
AutomationLaneSequencerChainBase* PluginDeviceParameterAtomNode::createCompatibleSequencerChain() const {
    return new FloatAutomationLaneSequencerChain<PluginDeviceParameterAtomNode>();
}

// Audio thread from here on.

void PluginDeviceParameterAtomNode::writeSharedMemoryValue(float value) {
    if (void* record = getSharedMemoryValueLocation(sizeof(double))) {
        double const shown = value;
        std::memcpy(record, &shown, sizeof(double));
    }
}

void PluginDeviceParameterAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    switch (message) {
    case PluginDeviceParameterAtom::SET_GUI_VALUE:
        if (hasValue) {
            mGuiValue = arguments->getDouble(0);
            mGuiValueFromPlugin = arguments->getCount() >= 2 && arguments->getBool(1);
        }
        break;
    case PluginDeviceParameterAtom::GUI_VALUE_CHANGED:
        if (hasValue)
            mGuiValue = arguments->getDouble(0);
        break;
    case PluginDeviceParameterAtom::SET_IS_OBSOLETE:
        if (hasValue)
            mObsolete = arguments->getBool(0);
        break;
    case PluginDeviceParameterAtom::SET_PLUGIN_PARAM_INDEX:
        if (hasValue)
            mPluginParamIndex = arguments->getInt(0);
        break;
    default:
        DecimalValueAtomNode::onMessage(message, arguments);
        break;
    }
}

} // namespace mvr::core
