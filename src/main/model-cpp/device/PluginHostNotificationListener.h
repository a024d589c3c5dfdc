// What a hosted plug-in tells its device while it runs, one handler per kind of notification (a visitor:
// plug-in hosting calls the handler of the notification it received). Every handler does nothing unless
// overridden. Called on the object-manager thread.
#pragma once

#include "base/core/String.h"
#include "src/main/model-cpp/device/RemoteControlsPage.h"

#include <cstdint>
#include <vector>

namespace mvr::core {

// The remote-control pages a plug-in published, in the plug-in's order.
struct SetRemoteControlsNotification {
    std::vector<RemoteControlsPage> pages;
};

// One audio bus of a plug-in: its name and the speaker of each channel.
struct PluginBus {
    base::core::String name;
    std::vector<int32_t> channelLayout;
};

// The inputs and outputs of a plug-in instance and the latency that goes with them.
struct PluginIoLayout {
    std::vector<PluginBus> audioInputs;
    std::vector<PluginBus> audioOutputs;
    int32_t noteInputBusCount = 0;
    int32_t noteOutputBusCount = 0;
    int32_t latencyInSamples = 0;
};

// One parameter as the plug-in describes it.
struct PluginParameterInfo {
    int32_t id = 0;
    int32_t pluginParamIndex = 0;
    base::core::String name;
    double value = 0.0;
    base::core::String displayValue;
    base::core::String unit;
    bool isAutomatable = true;
    base::core::String category;
    base::core::String shortName;
    bool isBoolean = false;
    bool isInteger = false;
    int32_t intMin = 0;
    int32_t intMax = 0;
    double defaultValueNormalized = 0.0;
};

class PluginHostNotificationListener {
public:
    virtual ~PluginHostNotificationListener() = default;

    virtual void onPluginWindowClosed() {}
    virtual void onPluginWindowMoved(int32_t /*x*/, int32_t /*y*/) {}
    virtual void onPluginWindowSized(int32_t /*width*/, int32_t /*height*/, bool /*wasResizedByUser*/) {}
    virtual void onBeginParameterEdit(int32_t /*parameterIndex*/) {}
    virtual void onEndParameterEdit(int32_t /*parameterIndex*/) {}
    // The plug-in's state changed, or all its parameter values did.
    virtual void onPluginStateModified() {}
    virtual void onPluginMisbehaving(base::core::String const& /*reason*/) {}
    virtual void onParameterValueChanged(int32_t /*parameterIndex*/, double /*value*/) {}
    virtual void onSetRemoteControls(SetRemoteControlsNotification* /*notification*/) {}
    virtual void onSelectRemoteControlsPage(int32_t /*pageIndex*/) {}
    virtual void onCreateContextMenu(int32_t /*parameterIndex*/) {}
    virtual void onShowContextMenu(int32_t /*parameterIndex*/, int32_t /*screenX*/, int32_t /*screenY*/) {}
    virtual void onInvokeContextMenuItem(int32_t /*parameterIndex*/, int32_t /*actionId*/) {}
    // The plug-in restarted its processing: its parameters as they are now, and the layout it will have
    // once processing resumes.
    virtual void onProcessingRestarted(std::vector<PluginParameterInfo> const& /*parameters*/,
                                       PluginIoLayout const& /*layout*/) {}
};

} // namespace mvr::core
