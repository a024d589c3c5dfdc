// What a hosted plug-in tells its device while it runs, one handler per kind of notification (a visitor:
// plug-in hosting calls the handler of the notification it received). The parameters, buses and remote
// controls arrive as plug-in hosting's own records. Every handler does nothing unless overridden. Called
// on the object-manager thread.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/PluginInstanceState.h"
#include "src/main/cpp/plugin/PluginNotifications.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace mvr::core {

// The parameters of an instance in its list order, each with its value and display text.
using PluginParameterStates = std::vector<base::core::SmartPtr<PluginParameterState>>;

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
    // The remote-control pages the plug-in published, in the plug-in's order.
    virtual void onSetRemoteControls(SetRemoteControlsNotification* /*notification*/) {}
    virtual void onSelectRemoteControlsPage(int32_t /*pageIndex*/) {}
    virtual void onCreateContextMenu(int32_t /*parameterIndex*/) {}
    virtual void onShowContextMenu(int32_t /*parameterIndex*/, int32_t /*screenX*/, int32_t /*screenY*/) {}
    virtual void onInvokeContextMenuItem(int32_t /*parameterIndex*/, int32_t /*actionId*/) {}
    // The plug-in restarted its processing: its parameters as they are now, and the layout it will have
    // once processing resumes.
    virtual void onProcessingRestarted(PluginParameterStates const& /*parameters*/, PluginIOState* /*layout*/) {}
    // The value of a parameter that cannot be automated.
    virtual void onNotAutomatableParameterValue(int32_t /*parameterIndex*/, float /*value*/) {}
    // The plug-in's buses or latency changed: its processing is to be restarted.
    virtual void onRequestRestartProcessing() {}
    // {bus index, new name} of renamed input and output buses.
    virtual void onBusNamesChanged(std::vector<std::pair<int32_t, base::core::String>> const& /*inputs*/,
                                   std::vector<std::pair<int32_t, base::core::String>> const& /*outputs*/) {}
    // The plug-in asks the transport to play.
    virtual void onTransportPlayRequest() {}
    // Every notification of one batch has been handled.
    virtual void onEndNotifications() {}
};

} // namespace mvr::core
