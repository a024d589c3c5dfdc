// Titled and popup windows, their operations and window-manager states, cursors, and the window events
// of the loop. Exports run on Java threads; the event handling on the event-loop thread.
#pragma once

#include "jni/x11windowing/DisplayData.h"

namespace quenda_jni::x11 {

// Window-state codes exchanged with Java.
enum WindowState { normalState = 0, maximizedState = 1, minimizedState = 2, fullScreenState = 3 };

xcb_window_t createTitledWindow(JNIEnv* env, DisplayData& data, jobject owner, int x, int y, int width, int height,
                                bool openGL, bool undecorated);
xcb_window_t createPopupWindow(DisplayData& data, int x, int y, int width, int height, bool openGL);
void moveWindow(DisplayData& data, xcb_window_t window, int x, int y);
void resizeWindow(DisplayData& data, xcb_window_t window, int width, int height);
void showWindow(DisplayData& data, xcb_window_t window);
void hideWindow(DisplayData& data, xcb_window_t window);
void disposeWindow(DisplayData& data, xcb_window_t window);
void bringWindowToFront(DisplayData& data, xcb_window_t window);
void activateWindow(DisplayData& data, xcb_window_t window);
void changeWindowTitle(DisplayData& data, xcb_window_t window, std::string const& title);
void setWindowSizeHints(DisplayData& data, xcb_window_t window, int minWidth, int minHeight, int maxWidth, int maxHeight);
void setWindowState(DisplayData& data, xcb_window_t window, int previousState, int newState);
void startWindowManagerMoveResize(DisplayData& data, xcb_window_t window, int button, int rootX, int rootY, int direction);
void moveMouseCursorTo(DisplayData& data, xcb_window_t window, int x, int y);

// The cursor of a style; style numbers outside the table give the arrow (style 0).
xcb_cursor_t cursorForStyle(DisplayData const& data, int style);
void setMouseCursorStyle(DisplayData& data, xcb_window_t window, int style);
void registerMouseCursorStyle(DisplayData& data, int style, std::string const& pngPath, int hotSpotX, int hotSpotY);
void createInitialCursors(DisplayData& data);

// Expose, ConfigureNotify, MapNotify, FocusIn/Out, PropertyNotify and WM_PROTOCOLS messages.
void handleWindowEvent(DisplayData& data, xcb_generic_event_t* event);

} // namespace quenda_jni::x11
