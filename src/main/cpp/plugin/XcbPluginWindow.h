// The editor window over the host's xcb connection: a top-level window into which the plug-in embeds its
// own view with the XEMBED protocol. Host's main thread only. Moves made by the host are told apart from
// the user's, so that only the user's reach the engine; sizes follow the plug-in's resizability.
#pragma once

#include "src/main/cpp/plugin/PluginWindow.h"

#include <array>
#include <cstdint>
#include <xcb/xcb.h>

class XcbPluginWindow : public PluginWindow {
public:
    static constexpr int ATTACH_ATTEMPTS = 20;
    static constexpr int ATTACH_INTERVAL_MILLISECONDS = 50;
    // XEMBED messages sent to the plug-in's window once it is there, in this order.
    enum XEmbedMessage : uint32_t {
        EMBEDDED_NOTIFY = 0,
        WINDOW_ACTIVATE = 1,
        FOCUS_IN = 4,
        MODALITY_ON = 10,
    };

    // Null when the X window could not be made (the half-made window is destroyed first, which sends the
    // closed notification).
    static XcbPluginWindow* create(PluginHost& host, PluginInstance& instance, unsigned parent, int x, int y, int width,
                                   int height);
    ~XcbPluginWindow() override;

    void hide() override;
    void show() override;
    void setTitle(base::core::String const& title) override;
    void move(int x, int y) override;
    bool afterPluginWindowAttached() override;
    void getPosition(int& x, int& y) override;
    void doResize(int width, int height) override;

    void mapStateChanged(bool mapped) override { mMapped = mapped; }
    bool isMapped() const override { return mMapped; }
    void configureNotify(xcb_configure_notify_event_t const& event) override;

    uint32_t getChildWindow() const noexcept { return mChild; }

private:
    // The ICCCM normal hints as they go on the wire: 18 words.
    struct SizeHints {
        uint32_t flags = 0;
        int32_t x = 0, y = 0, width = 0, height = 0;
        int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
        int32_t widthIncrement = 0, heightIncrement = 0;
        int32_t minAspectNumerator = 0, minAspectDenominator = 0, maxAspectNumerator = 0, maxAspectDenominator = 0;
        int32_t baseWidth = 0, baseHeight = 0;
        uint32_t gravity = 0;
    };
    static_assert(sizeof(SizeHints) == 18 * 4);

    XcbPluginWindow(PluginHost& host, PluginInstance& instance, unsigned parent, int x, int y, int width, int height);
    bool createWindow();
    void setHints();
    void makeSafe(int& x, int& y);
    void sync();
    bool translateToRoot(int& x, int& y);

    xcb_connection_t* mConnection;
    uint32_t mChild = 0;
    SizeHints mHints;
    int mRequestedX;
    int mRequestedY;
    bool mMapped = false;
    bool mPositionSetByHost = true;
    int mLastX;
    int mLastY;
    int mLastWidth;
    int mLastHeight;
};
