#include "jni/x11windowing/XlibEvents.h"

#include <X11/Xlibint.h>

namespace quenda_jni::x11 {

void offerEventToXlib(Display* display, xcb_generic_event_t* event) {
    int code = event->response_type & 0x7F;
    LockDisplay(display);
    Bool (*converter)(Display*, XEvent*, xEvent*) = XESetWireToEvent(display, code, nullptr);
    XESetWireToEvent(display, code, converter);
    UnlockDisplay(display);
    if (converter) {
        event->sequence = static_cast<uint16_t>(LastKnownRequestProcessed(display));
        XEvent scratch;
        converter(display, &scratch, reinterpret_cast<xEvent*>(event));
    }
}

} // namespace quenda_jni::x11
