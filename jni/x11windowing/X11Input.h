// Keyboard (XKB layouts through libxkbcommon, auto-repeat, typed text), mouse buttons with click
// counting, wheel, motion, crossing and XInput 2 touches, turned into the handles' input callbacks.
// Event-loop thread only.
#pragma once

#include "jni/x11windowing/DisplayData.h"

#include <xcb/xinput.h>

namespace quenda_jni::x11 {

// The library's key code of an X key symbol, 0 for a symbol without one.
int32_t keySymToKeyCode(uint32_t keySym);
// The Java modifier bits of an X modifier state.
int32_t toJavaModifiers(DisplayData const& data, uint32_t state);
jboolean capsOf(uint32_t state);
int32_t toJavaButtons(uint32_t state);

// Rebuilds the current layout's keymap and states from the core keyboard; null on success, else the
// failure message (the old keymap or state stays where the new one failed).
char const* updateKeyboardLayout(DisplayData& data);

void handleXkbEvent(DisplayData& data, xcb_generic_event_t* event);
void handleInputEvent(DisplayData& data, xcb_generic_event_t* event, bool& stop);
void handleTouchEvent(DisplayData& data, xcb_ge_generic_event_t* event);

} // namespace quenda_jni::x11
