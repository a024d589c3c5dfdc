/*
 * Talks to the X server over the host's xcb connection to create, place, size and title one window
 * and to adopt the window a plug-in makes inside it. createWindow() must succeed before the other
 * calls, since they act on mNativeWindow. Host-driven moves and resizes record their values in the
 * mLast and mRequested fields, and configureNotify() compares incoming events with these to decide
 * what to pass to the plug-in instance. The mHints copy is kept in step and rewritten whole by
 * setHints(). Most operations end in sync(), so they block until the server has answered.
 */
#include "src/main/cpp/plugin/XcbPluginWindow.h"

#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginInstance.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using base::core::String;
using base::core::StringBuilder;

namespace {

// ICCCM size-hint flags.
constexpr uint32_t US_POSITION = 1 << 0;
constexpr uint32_t US_SIZE = 1 << 1;
constexpr uint32_t P_MIN_SIZE = 1 << 4;
constexpr uint32_t P_MAX_SIZE = 1 << 5;
constexpr uint32_t P_WIN_GRAVITY = 1 << 9;
constexpr uint32_t STATIC_GRAVITY = 10;

void writeError(String const& message) {
    base::core::getError()->writeLine(message);
}

} // namespace

// Makes no X request; that is left to createWindow(), which can report failure. Seeding the mLast
// fields with the requested geometry keeps a first ConfigureNotify of the same size from being
// reported as a resize.
XcbPluginWindow::XcbPluginWindow(PluginHost& host, PluginInstance& instance, unsigned parent, int x, int y, int width,
                                 int height)
    : PluginWindow(host, instance, parent), mConnection(host.getConnection()), mRequestedX(x), mRequestedY(y),
      mLastX(x), mLastY(y), mLastWidth(width), mLastHeight(height) {
    mWidth = width;
    mHeight = height;
}

XcbPluginWindow* XcbPluginWindow::create(PluginHost& host, PluginInstance& instance, unsigned parent, int x, int y,
                                         int width, int height) {
    auto* window = new XcbPluginWindow(host, instance, parent, x, y, width, height);
    if (!window->createWindow()) {
        delete window;
        return nullptr;
    }
    return window;
}

XcbPluginWindow::~XcbPluginWindow() {
    // A host being destroyed has let its connection go already.
    if (mNativeWindow != 0 && PluginHost::getInstance() == &mHost && mHost.getConnection() == mConnection) {
        xcb_destroy_window(mConnection, mNativeWindow);
        xcb_flush(mConnection);
    }
}

bool XcbPluginWindow::createWindow() {
    if (mConnection == nullptr || mHost.getScreen() == nullptr)
        return false;
    xcb_screen_t* screen = mHost.getScreen();
    uint32_t window = xcb_generate_id(mConnection);
    // The values must follow the bit order of the mask below: background pixel first, then event
    // mask. The structure events include the ConfigureNotify that configureNotify() handles.
    uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
    // The checked form hands an error back to the request check below instead of the event queue.
    // Sizes are raised to at least 1 because X rejects a window with a zero dimension.
    xcb_void_cookie_t cookie = xcb_create_window_checked(
        mConnection, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(mRequestedX),
        static_cast<int16_t>(mRequestedY), static_cast<uint16_t>(std::max(1, mWidth)),
        static_cast<uint16_t>(std::max(1, mHeight)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    if (xcb_generic_error_t* error = xcb_request_check(mConnection, cookie)) {
        writeError(
            String(StringBuilder("Could not create window: X11 Error code ") + static_cast<int>(error->error_code)));
        free(error);
        return false;
    }
    // Set only after the server accepted the window, so the destructor never destroys an id that
    // was refused.
    mNativeWindow = window;

    xcb_atom_t protocols[] = {mHost.getAtom(PluginHost::WM_DELETE_WINDOW), mHost.getAtom(PluginHost::NET_WM_PING)};
    xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, window, mHost.getAtom(PluginHost::WM_PROTOCOLS),
                        XCB_ATOM_ATOM, 32, 2, protocols);
    if (mParentWindow != 0)
        xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                            1, &mParentWindow);

    // With static gravity the position refers to the window's own top-left corner, not to that of
    // a frame added by the window manager.
    mHints.flags = US_POSITION | US_SIZE | P_WIN_GRAVITY;
    mHints.x = mRequestedX;
    mHints.y = mRequestedY;
    mHints.width = mWidth;
    mHints.height = mHeight;
    mHints.gravity = STATIC_GRAVITY;
    // Equal minimum and maximum sizes tell the window manager that the user may not resize the
    // window.
    if (!mInstance.canResizeGUI()) {
        mHints.flags |= P_MIN_SIZE | P_MAX_SIZE;
        mHints.minWidth = mHints.maxWidth = mWidth;
        mHints.minHeight = mHints.maxHeight = mHeight;
    }
    setHints();

    xcb_atom_t xembedInfo = mHost.getAtom(PluginHost::XEMBED_INFO);
    if (xembedInfo != PluginHost::MISSING_ATOM) {
        uint32_t info[] = {1, 1};
        xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, window, xembedInfo, xembedInfo, 32, 2, info);
    }
    sync();
    return true;
}

void XcbPluginWindow::setHints() {
    // The length is counted in 32-bit units, not bytes: 72 / 4 = 18.
    xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, mNativeWindow, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, sizeof(SizeHints) / 4, &mHints);
}

void XcbPluginWindow::sync() {
    // The focus reply itself is unused. Since the server handles a connection's requests in order,
    // its arrival shows that the earlier ones were processed, and asking for it also flushes the
    // output buffer. A null reply is harmless to free().
    free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr));
}

bool XcbPluginWindow::afterPluginWindowAttached() {
    sync();
    // Polls for a child window, sleeping 50 ms after each failed try: 20 tries make about one
    // second, during which the calling thread is blocked.
    for (int attempt = 0; attempt < ATTACH_ATTEMPTS; ++attempt) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(mConnection, xcb_query_tree(mConnection, mNativeWindow), nullptr);
        if (tree != nullptr && xcb_query_tree_children_length(tree) > 0) {
            // The child list lies inside the reply, so the id is copied out before the reply is
            // freed. If there are several children, the first, lowest in the stacking order, is
            // taken.
            mChild = xcb_query_tree_children(tree)[0];
            free(tree);
            uint32_t origin[] = {0, 0};
            xcb_void_cookie_t cookie =
                xcb_configure_window_checked(mConnection, mChild, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, origin);
            // Failing to move the child to the origin is only logged; the attachment still counts
            // as successful.
            if (xcb_generic_error_t* error = xcb_request_check(mConnection, cookie)) {
                writeError(String("xcb_configure_window() failed"));
                free(error);
            }
            xcb_atom_t xembed = mHost.getAtom(PluginHost::XEMBED);
            if (xembed != PluginHost::MISSING_ATOM) {
                // This list, not the enum, sets the sending order: 0, 4, 1, 10. The
                // zero-initialised event leaves the remaining data words at 0.
                for (uint32_t message : {EMBEDDED_NOTIFY, FOCUS_IN, WINDOW_ACTIVATE, MODALITY_ON}) {
                    xcb_client_message_event_t event{};
                    event.response_type = XCB_CLIENT_MESSAGE;
                    event.format = 32;
                    event.window = mChild;
                    event.type = xembed;
                    event.data.data32[0] = XCB_CURRENT_TIME;
                    event.data.data32[1] = message;
                    xcb_send_event(mConnection, 0, mChild, XCB_EVENT_MASK_NO_EVENT,
                                   reinterpret_cast<char const*>(&event));
                }
            }
            sync();
            return true;
        }
        free(tree);
        usleep(ATTACH_INTERVAL_MILLISECONDS * 1000);
    }
    // "it's" as the engine's logs have always read.
    writeError(String("VST plugin did not create it's window inside the plugin window"));
    return false;
}

void XcbPluginWindow::setTitle(String const& title) {
    std::string bytes = title.getStdString();
    // Format 8 makes the length a count of bytes, not characters, and no terminator is sent.
    xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, mNativeWindow, XCB_ATOM_WM_NAME,
                        mHost.getAtom(PluginHost::UTF8_STRING), 8, static_cast<uint32_t>(bytes.size()), bytes.data());
    sync();
}

void XcbPluginWindow::show() {
    xcb_map_window(mConnection, mNativeWindow);
    sync();
}

void XcbPluginWindow::hide() {
    xcb_unmap_window(mConnection, mNativeWindow);
    // Restores the last known position in both the window and its hints, so that a later show()
    // asks for the same place. Negative coordinates survive the unsigned cast because the server
    // reads the low 16 bits as signed.
    uint32_t position[] = {static_cast<uint32_t>(mLastX), static_cast<uint32_t>(mLastY)};
    xcb_configure_window(mConnection, mNativeWindow, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    mHints.x = mLastX;
    mHints.y = mLastY;
    setHints();
    sync();
}

void XcbPluginWindow::move(int x, int y) {
    // Must run before anything is stored: configureNotify() compares against mRequestedX and
    // mRequestedY, and unclamped values there would make the host's own move look like a different
    // one.
    makeSafe(x, y);
    mPositionSetByHost = true;
    mRequestedX = mLastX = x;
    mRequestedY = mLastY = y;
    uint32_t position[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
    xcb_configure_window(mConnection, mNativeWindow, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    mHints.x = x;
    mHints.y = y;
    setHints();
    sync();
}

// Shifts the position so that the window lies within one X screen, without changing its size. If
// no root geometry can be read, x and y stay as given.
void XcbPluginWindow::makeSafe(int& x, int& y) {
    struct Rectangle {
        int x, y, width, height;
    };
    std::vector<Rectangle> screens;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(mConnection)); it.rem > 0;
         xcb_screen_next(&it)) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, it.data->root), nullptr);
        if (geometry != nullptr)
            screens.push_back({geometry->x, geometry->y, geometry->width, geometry->height});
        free(geometry);
    }
    if (screens.empty())
        return;
    int w = mWidth;
    int h = mHeight;
    Rectangle chosen = screens.front();
    if (screens.size() > 1) {
        // Without a break, the last overlapping screen wins; with no overlap the first screen
        // stays chosen. Touching edges do not count: a window at x = 1920 does not overlap a
        // screen spanning 0 to 1920.
        for (Rectangle const& s : screens) {
            bool overlapsX = std::max(x, s.x) < std::min(x + w, s.x + s.width);
            bool overlapsY = std::max(y, s.y) < std::min(y + h, s.y + s.height);
            if (overlapsX && overlapsY)
                chosen = s;
        }
    }
    // The far edge is corrected before the near one, so a window too big for the screen keeps its
    // top-left corner visible. On a 1920-wide screen at 0, a width of 800 at x = 1500 moves to
    // 1120; a width of 2000 at x = 0 goes to -80 and then back to 0.
    if (x + w > chosen.x + chosen.width)
        x = chosen.x + chosen.width - w;
    if (x < chosen.x)
        x = chosen.x;
    if (y + h > chosen.y + chosen.height)
        y = chosen.y + chosen.height - h;
    if (y < chosen.y)
        y = chosen.y;
}

void XcbPluginWindow::doResize(int width, int height) {
    if (!mInstance.canResizeGUI()) {
        // A fixed-size window needs its limits moved before the resize request, or the window
        // manager could hold it to the old size.
        mHints.flags |= P_MIN_SIZE | P_MAX_SIZE;
        mHints.minWidth = mHints.maxWidth = width;
        mHints.minHeight = mHints.maxHeight = height;
    }
    mHints.flags |= US_SIZE;
    // Recorded before the request goes out, so the resulting ConfigureNotify matches and is not
    // reported back as a resize by the user.
    mLastWidth = width;
    mLastHeight = height;
    mHints.width = width;
    mHints.height = height;
    setHints();
    uint32_t size[] = {static_cast<uint32_t>(std::max(1, width)), static_cast<uint32_t>(std::max(1, height))};
    xcb_configure_window(mConnection, mNativeWindow, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    sync();
}

// Asks the server where the window's own (0, 0) lies on the root. Under a window manager that
// reparents, event coordinates may be relative to the frame instead. On failure x and y are left
// untouched.
bool XcbPluginWindow::translateToRoot(int& x, int& y) {
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        mConnection, xcb_translate_coordinates(mConnection, mNativeWindow, mHost.getScreen()->root, 0, 0), nullptr);
    if (reply == nullptr)
        return false;
    x = reply->dst_x;
    y = reply->dst_y;
    free(reply);
    return true;
}

void XcbPluginWindow::getPosition(int& x, int& y) {
    if (!translateToRoot(x, y)) {
        x = mLastX;
        y = mLastY;
    }
}

void XcbPluginWindow::configureNotify(xcb_configure_notify_event_t const& event) {
    if (!mMapped || event.above_sibling != XCB_WINDOW_NONE)
        return;
    int x = 0;
    int y = 0;
    // After move() to (100, 100), an event finding the window there is swallowed; one finding it
    // at (100, 124) is reported, since the window manager chose otherwise.
    if (translateToRoot(x, y) && (!mPositionSetByHost || x != mRequestedX || y != mRequestedY)) {
        mInstance.windowMoved(x, y);
        mLastX = x;
        mLastY = y;
    }
    if (mInstance.canResizeGUI() && (event.width != mLastWidth || event.height != mLastHeight)) {
        mInstance.windowResized(event.width, event.height);
        mLastWidth = event.width;
        mLastHeight = event.height;
    }
    // Only the first event that gets past the early return is matched against the host's request;
    // later ones are taken as the user's. Events ignored while unmapped leave the flag set.
    mPositionSetByHost = false;
}
