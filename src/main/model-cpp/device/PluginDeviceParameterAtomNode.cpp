/*
 * Turns the parameter's value in each chunk into at most one send to the plug-in. Messages store
 * state, and some wake the node; processf lets the base class compute the chunk, then passes one
 * value to sendValueToPlugin, which drops repeats and tells the plug-in's own values from the
 * others. The last sent and the pending plug-in value carry that decision from chunk to chunk.
 */
#include "src/main/model-cpp/device/PluginDeviceParameterAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "src/main/model-cpp/device/PluginDeviceParameterAtom.h"
#include "src/main/model-cpp/sequencer/FloatAutomationLaneSequencerChain.h"

#include <algorithm>
#include <cstring>

namespace mvr::core {

// The last sent value starts as the initial value rounded to float, the form sendValueToPlugin
// compares, so an unchanged parameter is not sent on the first chunk.
PluginDeviceParameterAtomNode::PluginDeviceParameterAtomNode(PluginDeviceParameterAtom const* atom)
    : DecimalValueAtomNode(atom, static_cast<float>(atom->getGuiValue())),
      mLastSent(double(float(atom->getGuiValue()))), mPluginParamIndex(atom->getPluginParamIndex()),
      mGuiValue(atom->getGuiValue()), mObsolete(atom->getIsObsolete()), mUsesParameterIds(atom->usesParameterIds()) {}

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
        // (value, preset assignment, from the plug-in): a preset's value or the plug-in's own outside an
        // edit in its editor is taken without being recorded.
        if (hasValue) {
            mGuiValue = arguments->getDouble(0);
            bool const preset = arguments->getCount() >= 3 && arguments->getBool(1);
            // Two arguments mean (value, from the plug-in), so (0.5, true) is the plug-in's value
            // and no preset; the preset flag is read only when there are three.
            mGuiValueFromPlugin = arguments->getCount() >= 3 ? arguments->getBool(2)
                                                             : arguments->getCount() >= 2 && arguments->getBool(1);
            mSuppressRecording = preset;
            setCurrentValue(preset ? PRESET_OR_INPORT_VALUE : MODEL_VALUE, float(mGuiValue));
            mSuppressRecording = false;
            if (mGuiValueFromPlugin) {
                // Kept so that sendValueToPlugin recognises the value when it comes back through a
                // chunk; the wake is needed because a settled node sleeps and would not run one.
                mPendingPluginValue = mGuiValue;
                wakeFromSleep();
            }
        }
        break;
    case PluginDeviceParameterAtom::SET_EDITING_IN_PLUGIN_EDITOR:
        if (hasValue) {
            mEditingInPluginEditor = arguments->getBool(0);
            // After the edit a chunk has to run, since processf held back the node's own value in
            // the meantime.
            if (!mEditingInPluginEditor)
                wakeFromSleep();
        }
        break;
    case PluginDeviceParameterAtom::GUI_VALUE_CHANGED:
        if (hasValue)
            mGuiValue = arguments->getDouble(0);
        break;
    case PluginDeviceParameterAtom::SET_IS_OBSOLETE:
        if (hasValue) {
            mObsolete = arguments->getBool(0);
            wakeFromSleep();
        }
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

engine::ProcessableAndProcessFunc PluginDeviceParameterAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &PluginDeviceParameterAtomNode::processf);
}

void PluginDeviceParameterAtomNode::processf(engine::Context const* context) {
    if (mObsolete) {
        // Sends nothing; a message wakes it again.
        goToSleep();
        return;
    }
    // The value node's own chunk: automation, smoothing, the mappings' modulation; it sleeps once settled.
    DecimalValueAtomNode::processf(context);
    // One value per chunk, taken from the first sample; modulation can push it out of range, so
    // 1.2 goes out as 1.
    float const v = std::clamp(getOutput()->data()[0], 0.0f, 1.0f);
    if (mEditingInPluginEditor) {
        if (mPendingPluginValue != NO_PENDING_VALUE)
            sendValueToPlugin(0, float(mPendingPluginValue));
    } else {
        sendValueToPlugin(0, v);
    }
}

void PluginDeviceParameterAtomNode::sendValueToPlugin(unsigned offset, float value) {
    if (mContentsNode == nullptr)
        return;
    double const v = value;
    if (v == mLastSent)
        return;
    // Both sides are rounded to float: a pending 0.3 kept as a double would not equal 0.3f
    // widened. With nothing pending the right side is -1, which a value clamped to 0..1 cannot
    // match.
    if (v != double(float(mPendingPluginValue))) {
        mContentsNode->sendParameterValueToPlugin(offset, mPluginParamIndex, value, false);
        mLastSent = v;
        return;
    }
    // The plug-in's own value: a VST 3 plug-in gets it once, marked so that its editor is not told again.
    if (mUsesParameterIds)
        mContentsNode->sendParameterValueToPlugin(offset, mPluginParamIndex, value, true);
    // Set even when a VST 2 plug-in was sent nothing, so the next chunk with this value returns
    // early.
    mLastSent = v;
    mPendingPluginValue = NO_PENDING_VALUE;
}

} // namespace mvr::core
