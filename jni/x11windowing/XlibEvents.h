// Hands an X event we do not handle (errors among them) to the wire-to-event converter Xlib has for
// its code, so that Xlib's bookkeeping of the shared connection stays right. Xlib's internal header
// defines macros (min, max) that clash with C++, so this lives apart.
#pragma once

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace quenda_jni::x11 {

void offerEventToXlib(Display* display, xcb_generic_event_t* event);

} // namespace quenda_jni::x11
