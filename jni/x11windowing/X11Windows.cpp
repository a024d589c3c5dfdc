#include "jni/x11windowing/X11Windows.h"

#include "jni/x11windowing/X11Clipboard.h"
#include "jni/x11windowing/X11Input.h"
#include "jni/x11windowing/X11JavaBindings.h"

#include <X11/Xcursor/Xcursor.h>
#include <cairo.h>
#include <xcb/xcb_icccm.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace quenda_jni::x11 {
namespace {

constexpr uint32_t titledEventMask = 0x62E07F;
constexpr uint32_t popupEventMask = 0x62A07F;
constexpr uint32_t rootMessageMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;

void changeProperty(DisplayData& data, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint8_t format,
                    uint32_t count, void const* values) {
    xcb_change_property(data.connection, XCB_PROP_MODE_REPLACE, window, property, type, format, count, values);
}

void sendToRoot(DisplayData& data, xcb_window_t window, xcb_atom_t type, uint32_t l0, uint32_t l1, uint32_t l2, uint32_t l3,
                uint32_t l4) {
    sendClientMessage(data.connection, data.screen->root, window, type, {l0, l1, l2, l3, l4}, rootMessageMask);
}

void sendNetWmState(DisplayData& data, xcb_window_t window, uint32_t action, xcb_atom_t first, xcb_atom_t second) {
    sendToRoot(data, window, data.atoms._NET_WM_STATE, action, first, second, 1, 0);
}

xcb_cursor_t createGlyphCursor(DisplayData& data, uint16_t glyph) {
    xcb_cursor_t cursor = xcb_generate_id(data.connection);
    xcb_create_glyph_cursor(data.connection, cursor, data.cursorFont, data.cursorFont, glyph, uint16_t(glyph + 1), 0, 0, 0,
                            65535, 65535, 65535);
    return cursor;
}

// Calls a no-argument window callback on the handle of `window`.
void callHandle(DisplayData& data, xcb_window_t window, jmethodID method) {
    jobject handle = findWindowHandle(data, window);
    if (!handle)
        return;
    data.env->CallVoidMethod(handle, method);
    describePendingException(data.env);
    data.env->DeleteLocalRef(handle);
}

void handleProperty(DisplayData& data, xcb_property_notify_event_t* event) {
    xcb_connection_t* c = data.connection;
    if (event->atom == data.atoms.WM_STATE) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, event->window, data.atoms.WM_STATE, XCB_GET_PROPERTY_TYPE_ANY, 0, 4),
                                   nullptr);
        if (!reply)
            return;
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
            uint32_t state = *static_cast<uint32_t*>(xcb_get_property_value(reply));
            if (state == 1)
                callHandle(data, event->window, method_X11WindowHandle_handleWindowShownEvent);
            else if (state == 3)
                callHandle(data, event->window, method_X11TopLevelWindowHandle_handleWindowMinimizedEvent);
            else if (state == 0)
                callHandle(data, event->window, method_X11WindowHandle_handleWindowHiddenEvent);
        }
        free(reply);
    } else if (event->atom == data.atoms._NET_WM_STATE) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, event->window, data.atoms._NET_WM_STATE, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        bool fullScreen = false, vertical = false, horizontal = false;
        if (reply) {
            if (reply->format == 32) {
                auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
                int count = xcb_get_property_value_length(reply) / 4;
                for (int i = 0; i < count; ++i) {
                    fullScreen |= atoms[i] == data.atoms._NET_WM_STATE_FULLSCREEN;
                    vertical |= atoms[i] == data.atoms._NET_WM_STATE_MAXIMIZED_VERT;
                    horizontal |= atoms[i] == data.atoms._NET_WM_STATE_MAXIMIZED_HORZ;
                }
            }
            free(reply);
        }
        if (fullScreen)
            callHandle(data, event->window, method_X11TopLevelWindowHandle_handleWindowMadeFullscreenEvent);
        else if (vertical && horizontal)
            callHandle(data, event->window, method_X11TopLevelWindowHandle_handleWindowMaximizedEvent);
        else
            callHandle(data, event->window, method_X11TopLevelWindowHandle_handleWindowInNormalStateEvent);
    }
}

} // namespace

xcb_window_t createTitledWindow(JNIEnv* env, DisplayData& data, jobject owner, int x, int y, int width, int height,
                                bool openGL, bool undecorated) {
    xcb_connection_t* c = data.connection;
    xcb_window_t window = xcb_generate_id(c);
    if (openGL) {
        uint32_t values[] = {data.screen->black_pixel, data.screen->black_pixel, titledEventMask, data.glColormap};
        xcb_create_window(c, data.glDepth, window, data.screen->root, int16_t(x), int16_t(y), uint16_t(width), uint16_t(height),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, data.glVisualId,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    } else {
        uint32_t values[] = {titledEventMask};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, data.screen->root, int16_t(x), int16_t(y), uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, data.visualId, XCB_CW_EVENT_MASK, values);
    }
    data.enableTouchEvents(window);
    xcb_atom_t protocols[] = {data.atoms.WM_DELETE_WINDOW, data.atoms._NET_WM_PING};
    changeProperty(data, window, data.atoms.WM_PROTOCOLS, XCB_ATOM_ATOM, 32, 2, protocols);
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_SOUTH_WEST);
    xcb_icccm_size_hints_set_position(&hints, 1, x, y);
    xcb_icccm_size_hints_set_size(&hints, 1, width, height);
    xcb_icccm_set_wm_normal_hints(c, window, &hints);
    uint32_t const xdndVersion = 5;
    changeProperty(data, window, data.atoms.XdndAware, XCB_ATOM_ATOM, 32, 1, &xdndVersion);
    uint32_t const pid = static_cast<uint32_t>(getpid());
    changeProperty(data, window, data.atoms._NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1, &pid);
    std::string windowClass(1, '\0');
    windowClass += data.windowClassName.getStdString();
    changeProperty(data, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(windowClass.size()), windowClass.data());
    if (owner) {
        xcb_window_t ownerWindow = static_cast<xcb_window_t>(env->GetIntField(owner, field_X11WindowHandle_mWindowId));
        changeProperty(data, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerWindow);
    }
    if (undecorated) {
        uint32_t const motifHints[5] = {2, 0, 0, 0, 0};
        changeProperty(data, window, data.atoms._MOTIF_WM_HINTS, data.atoms._MOTIF_WM_HINTS, 32, 5, motifHints);
    }
    xcb_flush(c);
    return window;
}

xcb_window_t createPopupWindow(DisplayData& data, int x, int y, int width, int height, bool openGL) {
    xcb_connection_t* c = data.connection;
    xcb_window_t window = xcb_generate_id(c);
    if (openGL) {
        uint32_t values[] = {data.screen->black_pixel, data.screen->black_pixel, 1, titledEventMask, data.glColormap};
        xcb_create_window(c, data.glDepth, window, data.screen->root, int16_t(x), int16_t(y), uint16_t(width), uint16_t(height),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, data.glVisualId,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                              XCB_CW_COLORMAP,
                          values);
    } else {
        uint32_t values[] = {1, popupEventMask};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, data.screen->root, int16_t(x), int16_t(y), uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, data.visualId,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    }
    data.enableTouchEvents(window);
    xcb_flush(c);
    return window;
}

void moveWindow(DisplayData& data, xcb_window_t window, int x, int y) {
    uint32_t values[] = {uint32_t(x), uint32_t(y)};
    xcb_configure_window(data.connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
}

void resizeWindow(DisplayData& data, xcb_window_t window, int width, int height) {
    uint32_t values[] = {uint32_t(width), uint32_t(height)};
    xcb_configure_window(data.connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
}

void showWindow(DisplayData& data, xcb_window_t window) {
    xcb_map_window(data.connection, window);
    xcb_flush(data.connection);
}

void hideWindow(DisplayData& data, xcb_window_t window) {
    xcb_unmap_window(data.connection, window);
    xcb_flush(data.connection);
}

void disposeWindow(DisplayData& data, xcb_window_t window) {
    xcb_destroy_window(data.connection, window);
}

void bringWindowToFront(DisplayData& data, xcb_window_t window) {
    uint32_t const above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(data.connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(data.connection);
}

void activateWindow(DisplayData& data, xcb_window_t window) {
    xcb_set_input_focus(data.connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(data.connection);
}

void changeWindowTitle(DisplayData& data, xcb_window_t window, std::string const& title) {
    changeProperty(data, window, XCB_ATOM_WM_NAME, data.atoms.UTF8_STRING, 8, uint32_t(title.size()), title.data());
}

void setWindowSizeHints(DisplayData& data, xcb_window_t window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
    xcb_size_hints_t hints{};
    if (!xcb_icccm_get_wm_normal_hints_reply(data.connection, xcb_icccm_get_wm_normal_hints(data.connection, window), &hints,
                                             nullptr))
        hints = xcb_size_hints_t{};
    xcb_icccm_size_hints_set_min_size(&hints, minWidth, minHeight);
    xcb_icccm_size_hints_set_max_size(&hints, maxWidth, maxHeight);
    xcb_icccm_set_wm_normal_hints(data.connection, window, &hints);
}

void setWindowState(DisplayData& data, xcb_window_t window, int previousState, int newState) {
    Atoms const& a = data.atoms;
    switch (newState) {
    case normalState:
        sendNetWmState(data, window, 0, a._NET_WM_STATE_MAXIMIZED_HORZ, a._NET_WM_STATE_MAXIMIZED_VERT);
        sendNetWmState(data, window, 0, a._NET_WM_STATE_FULLSCREEN, 0);
        break;
    case maximizedState:
        sendNetWmState(data, window, 1, a._NET_WM_STATE_MAXIMIZED_HORZ, a._NET_WM_STATE_MAXIMIZED_VERT);
        sendNetWmState(data, window, 0, a._NET_WM_STATE_FULLSCREEN, 0);
        break;
    case minimizedState:
        sendToRoot(data, window, a.WM_CHANGE_STATE, 3, 0, 0, 0, 0);
        break;
    case fullScreenState:
        sendNetWmState(data, window, 1, a._NET_WM_STATE_FULLSCREEN, 0);
        sendNetWmState(data, window, 0, a._NET_WM_STATE_MAXIMIZED_HORZ, a._NET_WM_STATE_MAXIMIZED_VERT);
        break;
    default:
        break;
    }
    if (previousState == minimizedState)
        xcb_map_window(data.connection, window);
    xcb_flush(data.connection);
}

void startWindowManagerMoveResize(DisplayData& data, xcb_window_t window, int button, int rootX, int rootY, int direction) {
    xcb_ungrab_pointer(data.connection, XCB_CURRENT_TIME);
    sendToRoot(data, window, data.atoms._NET_WM_MOVERESIZE, uint32_t(rootX), uint32_t(rootY), uint32_t(direction),
               uint32_t(button - 1), 0);
    xcb_flush(data.connection);
}

void moveMouseCursorTo(DisplayData& data, xcb_window_t window, int x, int y) {
    xcb_warp_pointer(data.connection, XCB_NONE, window, 0, 0, 0, 0, int16_t(x), int16_t(y));
    xcb_flush(data.connection);
}

xcb_cursor_t cursorForStyle(DisplayData const& data, int style) {
    return style >= 0 && style < cursorStyleCount ? data.cursors[style] : data.cursors[0];
}

void setMouseCursorStyle(DisplayData& data, xcb_window_t window, int style) {
    if (style < 0 || style >= cursorStyleCount)
        return;
    uint32_t const cursor = data.cursors[style];
    xcb_change_window_attributes(data.connection, window, XCB_CW_CURSOR, &cursor);
    xcb_flush(data.connection);
}

void registerMouseCursorStyle(DisplayData& data, int style, std::string const& pngPath, int hotSpotX, int hotSpotY) {
    if (style < 0 || style >= cursorStyleCount)
        return;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(pngPath.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        int width = cairo_image_surface_get_width(surface);
        int height = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        if (XcursorImage* image = XcursorImageCreate(width, height)) {
            image->xhot = static_cast<XcursorDim>(hotSpotX);
            image->yhot = static_cast<XcursorDim>(hotSpotY);
            // Row by row: cairo may pad rows beyond four bytes per pixel.
            unsigned char const* pixels = cairo_image_surface_get_data(surface);
            for (int row = 0; row < height; ++row)
                std::memcpy(image->pixels + size_t(row) * size_t(width), pixels + size_t(row) * size_t(stride),
                            size_t(width) * 4);
            data.cursors[style] = static_cast<xcb_cursor_t>(XcursorImageLoadCursor(data.xlibDisplay, image));
            XcursorImageDestroy(image);
        }
    }
    cairo_surface_destroy(surface);
}

void createInitialCursors(DisplayData& data) {
    data.cursorFont = xcb_generate_id(data.connection);
    xcb_open_font(data.connection, data.cursorFont, std::strlen("cursor"), "cursor");
    xcb_cursor_t arrow = createGlyphCursor(data, 68);
    for (xcb_cursor_t& cursor : data.cursors)
        cursor = arrow;
    data.cursors[1] = createGlyphCursor(data, 68);
    if (XcursorImage* image = XcursorImageCreate(8, 8)) {
        image->xhot = 0;
        image->yhot = 0;
        std::memset(image->pixels, 0, 8 * 8 * sizeof(XcursorPixel));
        data.cursors[2] = static_cast<xcb_cursor_t>(XcursorImageLoadCursor(data.xlibDisplay, image));
        XcursorImageDestroy(image);
    }
    data.dragCursors[0] = createGlyphCursor(data, 54);
    data.dragCursors[1] = data.dragCursors[2] = data.dragCursors[3] = arrow;
}

void handleWindowEvent(DisplayData& data, xcb_generic_event_t* event) {
    JNIEnv* env = data.env;
    switch (event->response_type & 0x7F) {
    case XCB_EXPOSE: {
        auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
        if (jobject handle = findWindowHandle(data, expose->window)) {
            env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleExposedEvent, jint(expose->x), jint(expose->y),
                                jint(expose->width), jint(expose->height));
            describePendingException(env);
            env->DeleteLocalRef(handle);
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        jobject handle = findWindowHandle(data, configure->window);
        if (!handle)
            break;
        env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleWindowResizedEvent, jint(configure->width),
                            jint(configure->height));
        describePendingException(env);
        xcb_translate_coordinates_reply_t* root = xcb_translate_coordinates_reply(
            data.connection, xcb_translate_coordinates(data.connection, configure->window, data.screen->root, 0, 0), nullptr);
        if (root) {
            env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleWindowMovedEvent, jint(root->dst_x),
                                jint(root->dst_y));
            describePendingException(env);
            free(root);
        }
        env->DeleteLocalRef(handle);
        break;
    }
    case XCB_MAP_NOTIFY:
        callHandle(data, reinterpret_cast<xcb_map_notify_event_t*>(event)->window,
                   method_X11WindowHandle_handleWindowShownEvent);
        break;
    case XCB_FOCUS_IN:
        callHandle(data, reinterpret_cast<xcb_focus_in_event_t*>(event)->event,
                   method_X11TopLevelWindowHandle_handleWindowActivatedEvent);
        if (!data.clipboardOwned)
            data.requestClipboardTypes();
        break;
    case XCB_FOCUS_OUT:
        callHandle(data, reinterpret_cast<xcb_focus_out_event_t*>(event)->event,
                   method_X11TopLevelWindowHandle_handleWindowDeactivatedEvent);
        break;
    case XCB_PROPERTY_NOTIFY:
        handleProperty(data, reinterpret_cast<xcb_property_notify_event_t*>(event));
        break;
    case XCB_CLIENT_MESSAGE: {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->format != 32)
            break;
        if (message->data.data32[0] == data.atoms.WM_DELETE_WINDOW) {
            callHandle(data, message->window, method_X11TopLevelWindowHandle_handleWindowCloseRequestEvent);
        } else if (message->data.data32[0] == data.atoms._NET_WM_PING) {
            xcb_client_message_event_t reply = *message;
            reply.response_type = XCB_CLIENT_MESSAGE;
            reply.window = data.screen->root;
            xcb_send_event(data.connection, 0, data.screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                           reinterpret_cast<char const*>(&reply));
            xcb_flush(data.connection);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace quenda_jni::x11
