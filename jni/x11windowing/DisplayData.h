// One opened X display of x11windowing: the connection (Xlib owns it, XCB owns the event queue), the
// chosen visual, screens, keyboard layouts, cursors, interned atoms, clipboard and drag state.
//
// Threads: `openDisplay` runs on a Java thread; one Java thread then runs `processEvents`, the event
// loop, which makes every callback into Java with its own JNIEnv; the other exports run on any Java
// thread and share the connection (XCB serialises requests). The loop owns the DisplayData and deletes it
// when it ends; from then on the exports treat its address as a closed display and do nothing.
// `clipboardReadMutex` guards the clipboard read queue; the drag fields, `wantsTextInput` and the cursor
// tables are plain fields.
#pragma once

#include "base/core/String.h"
#include "base/core/Mutex.h"

#include <jni.h>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <GL/glx.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace quenda_jni::x11 {

// A queued read of one type from a selection into a Java OutputStream (a global reference).
struct ClipboardReadRequest {
    xcb_atom_t selection;
    xcb_atom_t target;
    jobject stream;
};

// The atoms interned at opening, in this order.
#define QUENDA_X11_ATOMS(X)                                                                                   \
    X(CLIPBOARD, "CLIPBOARD")                                                                                 \
    X(TARGETS, "TARGETS")                                                                                     \
    X(MULTIPLE, "MULTIPLE")                                                                                   \
    X(TEXT_PLAIN, "text/plain")                                                                               \
    X(TEXT, "TEXT")                                                                                           \
    X(WM_PROTOCOLS, "WM_PROTOCOLS")                                                                           \
    X(WM_DELETE_WINDOW, "WM_DELETE_WINDOW")                                                                   \
    X(_NET_WM_PING, "_NET_WM_PING")                                                                           \
    X(SHUTDOWN_EVENT, "SHUTDOWN_EVENT")                                                                       \
    X(INTERNAL_DROP_FINISHED, "INTERNAL_DROP_FINISHED")                                                       \
    X(_NET_WM_NAME, "_NET_WM_NAME")                                                                           \
    X(UTF8_STRING, "UTF8_STRING")                                                                             \
    X(WM_STATE, "WM_STATE")                                                                                   \
    X(WM_CHANGE_STATE, "WM_CHANGE_STATE")                                                                     \
    X(_NET_WM_STATE, "_NET_WM_STATE")                                                                         \
    X(_NET_WM_STATE_MAXIMIZED_VERT, "_NET_WM_STATE_MAXIMIZED_VERT")                                           \
    X(_NET_WM_STATE_MAXIMIZED_HORZ, "_NET_WM_STATE_MAXIMIZED_HORZ")                                           \
    X(_NET_WM_STATE_FULLSCREEN, "_NET_WM_STATE_FULLSCREEN")                                                   \
    X(_NET_WM_MOVERESIZE, "_NET_WM_MOVERESIZE")                                                               \
    X(_NET_WM_PID, "_NET_WM_PID")                                                                             \
    X(_MOTIF_WM_HINTS, "_MOTIF_WM_HINTS")                                                                     \
    X(XdndSelection, "XdndSelection")                                                                         \
    X(XdndAware, "XdndAware")                                                                                 \
    X(XdndEnter, "XdndEnter")                                                                                 \
    X(XdndLeave, "XdndLeave")                                                                                 \
    X(XdndTypeList, "XdndTypeList")                                                                           \
    X(XdndPosition, "XdndPosition")                                                                           \
    X(XdndActionPrivate, "XdndActionPrivate")                                                                 \
    X(XdndActionCopy, "XdndActionCopy")                                                                       \
    X(XdndActionMove, "XdndActionMove")                                                                       \
    X(XdndActionLink, "XdndActionLink")                                                                       \
    X(XdndStatus, "XdndStatus")                                                                               \
    X(XdndDrop, "XdndDrop")                                                                                   \
    X(XdndFinished, "XdndFinished")

struct Atoms {
#define QUENDA_X11_ATOM_FIELD(field, name) xcb_atom_t field = XCB_ATOM_NONE;
    QUENDA_X11_ATOMS(QUENDA_X11_ATOM_FIELD)
#undef QUENDA_X11_ATOM_FIELD
};

// An outgoing clipboard transfer too large for one property, sent piece by piece (INCR).
struct IncrementalTransfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    std::vector<uint8_t> data;
    size_t sent = 0;
};

constexpr int cursorStyleCount = 512;

struct DisplayData {
    JNIEnv* env = nullptr;
    jobject display = nullptr;
    bool wantsTextInput = false;
    Display* xlibDisplay = nullptr;
    xcb_connection_t* connection = nullptr;
    xcb_window_t hiddenWindow = 0;
    xcb_screen_t* screen = nullptr;
    xcb_depth_t* visualDepth = nullptr;
    xcb_visualtype_t* visualType = nullptr;
    xcb_visualid_t visualId = 0;
    bool openGLReady = false;
    xcb_visualid_t glVisualId = 0;
    uint8_t glDepth = 0;
    xcb_colormap_t glColormap = 0;
    bool hasRandR = false;
    uint32_t randrFirstEvent = 0;
    uint8_t xkbFirstEvent = 0;
    bool hasXInput = false;
    uint8_t xinputOpcode = 255;
    xkb_context* xkbContext = nullptr;
    xkb_keymap* currentLayoutKeymap = nullptr;
    xkb_state* currentLayoutState = nullptr;
    xkb_state* currentLayoutNoModifiersState = nullptr;
    xkb_keymap* usLayoutKeymap = nullptr;
    xkb_state* usLayoutState = nullptr;
    base::core::String windowClassName;
    xcb_window_t clickWindow = 0;
    uint32_t clickButton = 0;
    int32_t clickX = 0;
    int32_t clickY = 0;
    xcb_timestamp_t lastClickTime = 0;
    xcb_timestamp_t pressTime = 0;
    int32_t clickCount = 0;
    xcb_font_t cursorFont = 0;
    xcb_cursor_t cursors[cursorStyleCount] = {};
    xcb_cursor_t dragCursors[4] = {};
    std::deque<ClipboardReadRequest*> clipboardReadRequests;
    base::core::Mutex clipboardReadMutex;
    Atoms atoms;
    bool clipboardOwned = false;
    bool dragging = false;
    bool dragTargetAccepts = false;
    bool dropSent = false;
    xcb_window_t dragTargetWindow = 0;
    jobject dragTargetHandle = nullptr;
    uint32_t dragTargetVersion = 0xFFFFFFFF;
    std::vector<xcb_atom_t> dragTypes;
    bool rightAltDuringDrag = false;
    std::set<uint8_t> pressedKeys;
    xcb_motion_notify_event_t lastMotionEvent = {};
    GLXFBConfig glFramebufferConfig = nullptr;
    // Our own: clipboard answers larger than one request may carry, in flight by incremental transfer.
    std::vector<IncrementalTransfer> incrementalTransfers;

    ~DisplayData();

    void enableTouchEvents(xcb_window_t window);
    void addClipboardDataReadRequest(xcb_atom_t selection, xcb_atom_t target, jobject stream);
    void requestNextClipboardData();
    // Asks the clipboard owner for its types (answered in the loop).
    void requestClipboardTypes();
};

// The atom of a name (interned, waiting for the answer); None when the server does not answer.
xcb_atom_t internAtom(xcb_connection_t* connection, std::string const& name);

// Sends a ClientMessage of format 32 (`window` in its window field) to `destination`, without
// propagation, with the event mask given.
void sendClientMessage(xcb_connection_t* connection, xcb_window_t destination, xcb_window_t window, xcb_atom_t type,
                       std::array<uint32_t, 5> const& data, uint32_t eventMask);

// Opens the display for the Java display object `receiver`; throws CouldNotOpenDisplayException and
// returns null on failure.
DisplayData* openDisplay(JNIEnv* env, jobject receiver, jstring displayName, jstring windowClassName);
void updateScreens(JNIEnv* env, jobject receiver, DisplayData& data);
// The event loop; deletes `data` when it ends and clears the receiver's "mDisplayDataPtr".
void processEvents(JNIEnv* env, jobject receiver, DisplayData* data);
void handleEvent(DisplayData& data, xcb_generic_event_t* event, bool& stop);
void stopEventLoopThread(DisplayData& data);

// The application's handle of an X window (a local reference), or null.
jobject findWindowHandle(DisplayData& data, xcb_window_t window);

// The display behind a Java handle while its loop has not ended, or null (0, unknown or closed). While
// a DisplayAccess lives, the loop cannot delete the display.
class DisplayAccess {
public:
    explicit DisplayAccess(jlong handle);
    ~DisplayAccess();
    DisplayAccess(DisplayAccess const&) = delete;
    DisplayAccess& operator=(DisplayAccess const&) = delete;
    DisplayData* get() const { return mData; }
    explicit operator bool() const { return mData != nullptr; }
    DisplayData* operator->() const { return mData; }

private:
    DisplayData* mData;
};

} // namespace quenda_jni::x11
