// The top-level window in which a plug-in shows its editor. Owned by its PluginInstance (not
// reference-counted); host's main thread only. The window system's implementation derives from it; the
// host routes the X events of the window (map state, configure) to it.
#pragma once

#include "base/core/String.h"

#include <cstdint>
#include <xcb/xproto.h>

class PluginHost;
class PluginInstance;

class PluginWindow {
public:
    PluginWindow(PluginHost& host, PluginInstance& instance, uint32_t parentWindow)
        : mHost(host), mInstance(instance), mParentWindow(parentWindow) {}
    // Sends a PluginWindowClosedNotification through the instance.
    virtual ~PluginWindow();
    PluginWindow(PluginWindow const&) = delete;
    PluginWindow& operator=(PluginWindow const&) = delete;

    virtual void activate() {}
    virtual void hide() = 0;
    virtual void show() = 0;
    virtual void setTitle(base::core::String const& title) = 0;
    virtual void move(int x, int y) = 0;
    virtual double getScaleFactor() const { return 1.0; }
    virtual uint32_t getWindowHandle() const { return mNativeWindow; }
    virtual bool afterPluginWindowAttached() = 0;
    virtual void getPosition(int& x, int& y) = 0;
    virtual void doResize(int width, int height) = 0;

    // X events of this window, routed here by the host.
    virtual void mapStateChanged(bool /*mapped*/) {}
    virtual bool isMapped() const { return false; }
    virtual void configureNotify(xcb_configure_notify_event_t const& /*event*/) {}

    void resize(int width, int height) {
        mWidth = width;
        mHeight = height;
        doResize(width, height);
    }
    static bool isValidSize(int size) noexcept { return size >= 10 && size <= 16000; }

    PluginHost& getHost() const noexcept { return mHost; }
    PluginInstance& getInstance() const noexcept { return mInstance; }
    uint32_t getParentWindow() const noexcept { return mParentWindow; }
    int getWidth() const noexcept { return mWidth; }
    int getHeight() const noexcept { return mHeight; }

protected:
    PluginHost& mHost;
    PluginInstance& mInstance;
    uint32_t mParentWindow;
    uint32_t mNativeWindow = 0;
    int mWidth = 0;
    int mHeight = 0;
};
