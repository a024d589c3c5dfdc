/*
 * Passes an event read from xcb through the converter Xlib has registered for its code and throws
 * the converted result away.
 */
#include "jni/x11windowing/XlibEvents.h"

#include <X11/Xlibint.h>

namespace quenda_jni::x11 {

void offerEventToXlib(Display* display, xcb_generic_event_t* event) {
    // The top bit only marks events sent by another client, so it is masked off.
    int code = event->response_type & 0x7F;
    // XESetWireToEvent takes the display lock itself.
    Bool (*converter)(Display*, XEvent*, xEvent*) = XESetWireToEvent(display, code, nullptr);
    // Installing null was the way to read the current converter, which must go back at once.
    XESetWireToEvent(display, code, converter);
    if (converter) {
        event->sequence = static_cast<uint16_t>(LastKnownRequestProcessed(display));
        XEvent scratch;
        converter(display, &scratch, reinterpret_cast<xEvent*>(event));
    }
}

} // namespace quenda_jni::x11
