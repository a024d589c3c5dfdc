// A source of the shared host proxy through which plug-in devices reach the side that runs their plug-ins
// (the engine's own plug-in host, or a plug-in host process). The plug-in manager keeps the providers and
// broadcasts to them. Object-manager thread only.
#pragma once

#include "base/core/Object.h"

class PluginHostProxyProvider : public base::core::Object {
public:
    // Shuts the provider's proxy down (a host process: until it has exited).
    virtual void shutdown() = 0;
    virtual void showAllGUIs() = 0;
    virtual void hideAllGUIs() = 0;
    virtual void activateAppGUI() = 0;
    virtual void deactivateAppGUI() = 0;
};
