/*
 * Turns X11 keyboard, mouse, crossing and touch events into calls of Java methods, on the handle
 * of the window they belong to or, for typed text, on the display object. handleInputEvent sorts
 * the core events and handleTouchEvent the XInput ones, while handleXkbEvent keeps the xkb states
 * current from which the key handlers derive key symbols. State lives in DisplayData: the layout
 * states, the pressed keys, the click sequence and the drag flags. While an outgoing drag runs,
 * keys, button releases and motion go to the drag code first or instead. The layout states must
 * exist before the first key press is handled, so updateKeyboardLayout has to succeed before that.
 */
#include "jni/x11windowing/X11Input.h"

#include "base/core/Assert.h"
#include "jni/x11windowing/X11Clipboard.h"
#include "jni/x11windowing/X11JavaBindings.h"
#include "jni/x11windowing/XcbXkb.h"

#include <xkbcommon/xkbcommon-x11.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

// The key codes exported to Java, 1 to 172 in the order of the application's key table.
#define QUENDA_X11_KEY_CODES(X)                                                                               \
    X(KEY_A) X(KEY_B) X(KEY_C) X(KEY_D) X(KEY_E) X(KEY_F) X(KEY_G) X(KEY_H) X(KEY_I) X(KEY_J) X(KEY_K) X(KEY_L) \
    X(KEY_M) X(KEY_N) X(KEY_O) X(KEY_P) X(KEY_Q) X(KEY_R) X(KEY_S) X(KEY_T) X(KEY_U) X(KEY_V) X(KEY_W) X(KEY_X) \
    X(KEY_Y) X(KEY_Z) X(KEY_0) X(KEY_1) X(KEY_2) X(KEY_3) X(KEY_4) X(KEY_5) X(KEY_6) X(KEY_7) X(KEY_8) X(KEY_9) \
    X(KEY_EXCLAMATION_MARK) X(KEY_DOUBLE_QUOTE) X(KEY_NUMBER_SIGN) X(KEY_DOLLAR) X(KEY_PERCENT) X(KEY_AMPERSAND) \
    X(KEY_APOSTROPHE) X(KEY_LEFT_PAREN) X(KEY_RIGHT_PAREN) X(KEY_ASTERISK) X(KEY_PLUS) X(KEY_COMMA) X(KEY_MINUS) \
    X(KEY_PERIOD) X(KEY_SLASH) X(KEY_BACKSLASH) X(KEY_COLON) X(KEY_SEMI_COLON) X(KEY_LESS) X(KEY_EQUAL)       \
    X(KEY_GREATER) X(KEY_QUESTION_MARK) X(KEY_AT) X(KEY_LEFT_BRACKET) X(KEY_RIGHT_BRACKET)                    \
    X(KEY_DEAD_CIRCUMFLEX_ACCENT) X(KEY_CIRCUMFLEX_ACCENT) X(KEY_UNDERSCORE) X(KEY_GRAVE) X(KEY_ACUTE_ACCENT) \
    X(KEY_DEAD_ACUTE_ACCENT) X(KEY_DOUBLE_QUOTE_LEFT) X(KEY_DOUBLE_QUOTE_RIGHT) X(KEY_LEFT_BRACE)             \
    X(KEY_RIGHT_BRACE) X(KEY_BAR) X(KEY_TILDE) X(KEY_A_UMLAUT) X(KEY_O_UMLAUT) X(KEY_U_UMLAUT) X(KEY_A_RING)  \
    X(KEY_AE) X(KEY_O_WITH_STROKE) X(KEY_SHARP_S) X(KEY_KEYPAD_0) X(KEY_KEYPAD_1) X(KEY_KEYPAD_2)             \
    X(KEY_KEYPAD_3) X(KEY_KEYPAD_4) X(KEY_KEYPAD_5) X(KEY_KEYPAD_6) X(KEY_KEYPAD_7) X(KEY_KEYPAD_8)           \
    X(KEY_KEYPAD_9) X(KEY_KEYPAD_ENTER) X(KEY_KEYPAD_PLUS) X(KEY_KEYPAD_MINUS) X(KEY_KEYPAD_DIVIDE)           \
    X(KEY_KEYPAD_MULTIPLY) X(KEY_LEFT_SHIFT) X(KEY_RIGHT_SHIFT) X(KEY_LEFT_CONTROL) X(KEY_RIGHT_CONTROL)      \
    X(KEY_LEFT_ALT) X(KEY_RIGHT_ALT) X(KEY_SYSTEM) X(KEY_CAPS_LOCK) X(KEY_NUM_LOCK) X(KEY_ENTER) X(KEY_SPACE) \
    X(KEY_TAB) X(KEY_BACKSPACE) X(KEY_DELETE) X(KEY_INSERT) X(KEY_ESCAPE) X(KEY_PRINT) X(KEY_CUT) X(KEY_COPY) \
    X(KEY_PASTE) X(KEY_UNDO) X(KEY_REDO) X(KEY_MENU) X(KEY_FIND) X(KEY_HELP) X(KEY_CANCEL) X(KEY_BREAK)        \
    X(KEY_UP) X(KEY_DOWN) X(KEY_LEFT) X(KEY_RIGHT) X(KEY_PAGE_UP) X(KEY_PAGE_DOWN) X(KEY_HOME) X(KEY_END)      \
    X(KEY_F1) X(KEY_F2) X(KEY_F3) X(KEY_F4) X(KEY_F5) X(KEY_F6) X(KEY_F7) X(KEY_F8) X(KEY_F9) X(KEY_F10)       \
    X(KEY_F11) X(KEY_F12) X(KEY_F13) X(KEY_F14) X(KEY_F15) X(KEY_F16) X(KEY_F17) X(KEY_F18) X(KEY_F19)        \
    X(KEY_F20) X(KEY_F21) X(KEY_F22) X(KEY_F23) X(KEY_F24) X(KEY_F25) X(KEY_F26) X(KEY_F27) X(KEY_F28)        \
    X(KEY_F29) X(KEY_F30) X(KEY_PLAY) X(KEY_STOP) X(KEY_PAUSE) X(KEY_NEXT) X(KEY_PREVIOUS) X(KEY_VOLUME_UP)   \
    X(KEY_VOLUME_DOWN) X(KEY_MUTE) X(KEY_ZOOM_IN) X(KEY_ZOOM_OUT) X(KEY_ZOOM) X(KEY_PLAY_OR_PAUSE)

namespace {
// Numbers the list from 1, since 0 is kept for "no key": KEY_A is 1, KEY_Z 26 and KEY_0 27.
// keySymToKeyCode adds offsets to KEY_A, KEY_0, KEY_EXCLAMATION_MARK, KEY_KEYPAD_0 and KEY_F1, so
// the entries after each of these must keep the order of the X key symbols.
enum KeyCodeIndex : int32_t {
    KEY_NONE_INDEX = 0,
#define QUENDA_X11_KEY_ENUM(name) name##_INDEX,
    QUENDA_X11_KEY_CODES(QUENDA_X11_KEY_ENUM)
#undef QUENDA_X11_KEY_ENUM
};
} // namespace

extern "C" {
// A const at this scope has internal linkage by default; the explicit extern makes it visible
// outside the library, and the surrounding extern "C" keeps its name unmangled.
#define QUENDA_X11_KEY_CONSTANT(name) QUENDA_X11_EXPORT extern int32_t const name = name##_INDEX;
QUENDA_X11_KEY_CODES(QUENDA_X11_KEY_CONSTANT)
#undef QUENDA_X11_KEY_CONSTANT
}

namespace quenda_jni::x11 {
namespace {

// Key symbols the handlers test for directly. All but symAltR are kept out of the text path of
// handleKeyPress, because xkb can turn keys such as Escape, Tab or Return into control characters
// that would otherwise be sent as typed text.
constexpr uint32_t symEscape = 0xFF1B, symBackSpace = 0xFF08, symDelete = 0xFFFF, symTab = 0xFF09, symLeftTab = 0xFE20,
                   symReturn = 0xFF0D, symAltR = 0xFFEA;

struct KeyCodeOfSym {
    uint32_t sym;
    int32_t code;
};

// The symbols that lie outside the contiguous ranges computed in keySymToKeyCode. Each symbol
// occurs once, so the order is free, but two symbols may share a code: 0xFF09 and 0xFE20, which
// Shift+Tab usually gives, both become KEY_TAB.
constexpr KeyCodeOfSym singleSyms[] = {
    {0x20, KEY_SPACE}, {0x3B, KEY_SEMI_COLON}, {0x3C, KEY_LESS}, {0x3D, KEY_EQUAL}, {0x5B, KEY_LEFT_BRACKET},
    {0x5C, KEY_BACKSLASH}, {0x5D, KEY_RIGHT_BRACKET}, {0x5E, KEY_CIRCUMFLEX_ACCENT}, {0x60, KEY_GRAVE}, {0x7E, KEY_TILDE},
    {0xB4, KEY_ACUTE_ACCENT}, {0xE4, KEY_A_UMLAUT}, {0xF6, KEY_O_UMLAUT}, {0xFC, KEY_U_UMLAUT},
    {0xAD2, KEY_DOUBLE_QUOTE_LEFT}, {0xAD3, KEY_DOUBLE_QUOTE_RIGHT}, {0xFE51, KEY_DEAD_ACUTE_ACCENT},
    {0xFE52, KEY_DEAD_CIRCUMFLEX_ACCENT}, {0xFE20, KEY_TAB}, {0xFF08, KEY_BACKSPACE}, {0xFF09, KEY_TAB},
    {0xFF0D, KEY_ENTER}, {0xFF1B, KEY_ESCAPE}, {0xFF50, KEY_HOME}, {0xFF51, KEY_LEFT}, {0xFF52, KEY_UP},
    {0xFF53, KEY_RIGHT}, {0xFF54, KEY_DOWN}, {0xFF55, KEY_PAGE_UP}, {0xFF56, KEY_PAGE_DOWN}, {0xFF57, KEY_END},
    {0xFF63, KEY_INSERT}, {0xFF68, KEY_FIND}, {0xFF6A, KEY_HELP}, {0xFF8D, KEY_KEYPAD_ENTER},
    {0xFFAA, KEY_KEYPAD_MULTIPLY}, {0xFFAB, KEY_KEYPAD_PLUS}, {0xFFAD, KEY_KEYPAD_MINUS}, {0xFFAF, KEY_KEYPAD_DIVIDE},
    {0xFFE1, KEY_LEFT_SHIFT}, {0xFFE2, KEY_RIGHT_SHIFT}, {0xFFE3, KEY_LEFT_CONTROL}, {0xFFE4, KEY_RIGHT_CONTROL},
    {0xFFE5, KEY_CAPS_LOCK}, {0xFFE9, KEY_LEFT_ALT}, {0xFFEA, KEY_RIGHT_ALT}, {0xFFFF, KEY_DELETE},
    {0x1008FF11, KEY_VOLUME_DOWN}, {0x1008FF12, KEY_MUTE}, {0x1008FF13, KEY_VOLUME_UP}, {0x1008FF14, KEY_PLAY},
    {0x1008FF15, KEY_STOP}, {0x1008FF16, KEY_PREVIOUS}, {0x1008FF17, KEY_NEXT}, {0x1008FF31, KEY_PAUSE},
    {0x1008FF8B, KEY_ZOOM_IN}, {0x1008FF8C, KEY_ZOOM_OUT},
};

// Sends one key press or release to the window's Java handle. The symbol without modifiers and the
// symbol of the US layout are both converted to key codes; withRepeat must match the method,
// because only the press method takes the extra boolean and JNI does not check variadic arguments.
void callKeyEvent(DisplayData& data, xcb_key_press_event_t const* event, jmethodID method, xkb_keysym_t plain,
                  xkb_keysym_t us, bool repeat, bool withRepeat) {
    // An event for a window without a handle is dropped before the key is recorded, so its release
    // is not reported either.
    jobject handle = findWindowHandle(data, event->event);
    if (!handle)
        return;
    JNIEnv* env = data.env;
    // Remembers the hardware key code of a press that Java gets. handleKeyRelease reports a
    // release only for keys in this set, which keeps presses and releases paired.
    if (method == method_X11TopLevelWindowHandle_handleKeyPressedEvent)
        data.pressedKeys.insert(event->detail);
    if (withRepeat)
        env->CallVoidMethod(handle, method, jlong(event->time), toJavaModifiers(data, event->state), capsOf(event->state),
                            toJavaButtons(event->state), jint(event->detail), keySymToKeyCode(plain), keySymToKeyCode(us),
                            jboolean(repeat));
    else
        env->CallVoidMethod(handle, method, jlong(event->time), toJavaModifiers(data, event->state), capsOf(event->state),
                            toJavaButtons(event->state), jint(event->detail), keySymToKeyCode(plain), keySymToKeyCode(us));
    // Must come before any further JNI work, since most JNI functions may not be called while an
    // exception is pending.
    describePendingException(env);
    // Local references last until the native frame returns to Java, so a long-running event loop
    // would pile them up without this.
    env->DeleteLocalRef(handle);
}

// A press ends in one of three ways: as typed text for the display, as the key that ends a drag,
// or as a key event for the window. For Shift+A on a US layout, sym is 0x41 and plain is 0x61; the
// text path uses the first and the key code comes from the second.
void handleKeyPress(DisplayData& data, xcb_key_press_event_t* event, bool repeat) {
    QUENDA_ASSERT_IMPL(data.env, "displayData->env", "");
    QUENDA_ASSERT_IMPL(data.display, "displayData->display", "");
    QUENDA_ASSERT_IMPL(data.currentLayoutState, "displayData->currentLayoutState", "");
    QUENDA_ASSERT_IMPL(data.currentLayoutNoModifiersState, "displayData->currentLayoutNoModifiersState", "");
    QUENDA_ASSERT_IMPL(data.usLayoutState, "displayData->usLayoutState", "");
    xkb_keysym_t sym = xkb_state_key_get_one_sym(data.currentLayoutState, event->detail);
    xkb_keysym_t plain = xkb_state_key_get_one_sym(data.currentLayoutNoModifiersState, event->detail);
    // The modifier mask of an event does not tell the two Alt keys apart, so the right one is
    // tracked by hand for toJavaModifiers.
    if (data.dragging && sym == symAltR)
        data.rightAltDuringDrag = true;
    // With Control held the key stays a key event, so shortcuts still reach the window while text
    // input is on.
    if (data.wantsTextInput && !(event->state & XCB_MOD_MASK_CONTROL) && sym != symEscape && sym != symBackSpace &&
        sym != symDelete && sym != symTab && sym != symLeftTab && sym != symReturn) {
        // The zeroed buffer makes the test below work: a symbol without a character, such as F1,
        // leaves text[0] at 0 and goes on as a key event.
        char text[128] = {};
        xkb_keysym_to_utf8(sym, text, sizeof text);
        if (text[0] != 0) {
            jstring string = data.env->NewStringUTF(text);
            data.env->CallVoidMethod(data.display, method_X11Display_handleTextTyped, string);
            describePendingException(data.env);
            data.env->DeleteLocalRef(string);
            // Typed text replaces the key event. The key is not added to pressedKeys, so its later
            // release is not reported.
            return;
        }
    }
    xkb_keysym_t us = xkb_state_key_get_one_sym(data.usLayoutState, event->detail);
    // Only a key that ends the drag is swallowed; other keys pressed during a drag still reach the
    // window.
    if (data.dragging && !data.dropSent) {
        if (handleDragKey(data, sym, true))
            return;
    }
    callKeyEvent(data, event, method_X11TopLevelWindowHandle_handleKeyPressedEvent, plain, us, repeat, true);
}

// X reports auto-repeat as a release followed at once by a press with the same key and time. This
// looks one event ahead to tell such a pair from a real release. The event it fetches belongs to
// this function, which must handle it, unless it is the repeat press, and free it.
void handleKeyRelease(DisplayData& data, xcb_key_release_event_t* event, bool& stop) {
    xkb_keysym_t plain = xkb_state_key_get_one_sym(data.currentLayoutNoModifiersState, event->detail);
    xkb_keysym_t us = xkb_state_key_get_one_sym(data.usLayoutState, event->detail);
    xcb_generic_event_t* next = xcb_poll_for_event(data.connection);
    // Gives the matching press up to 100 waits of 1 ms to arrive. A release that nothing follows
    // therefore holds up the event loop for about a tenth of a second before it is reported.
    for (int i = 0; !next && i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        next = xcb_poll_for_event(data.connection);
    }
    // Cleared whether or not a drag runs, so the flag cannot outlast the key. If this turns out to
    // be a repeat during a drag, handleKeyPress sets it again.
    if (plain == symAltR)
        data.rightAltDuringDrag = false;
    // The mask removes the top bit, which marks events sent by another client.
    if (next && (next->response_type & 0x7F) == XCB_KEY_PRESS) {
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(next);
        // Both must match: a release of key 38 at 5000 and a press of key 38 at 5000 are one
        // repeat, while a press at 5020 is a new stroke.
        if (press->detail == event->detail && press->time == event->time) {
            // The release can stand in for the press because xcb uses one struct for both. The key
            // stays in pressedKeys, so Java sees repeated presses and a single release at the end.
            handleKeyPress(data, event, true);
            free(next);
            return;
        }
    }
    xkb_state_update_key(data.currentLayoutState, event->detail, XKB_KEY_UP);
    if (data.dragging && !data.dropSent)
        handleDragKey(data, plain, false);
    // erase returns 0 for a key whose press was typed as text, ended a drag or had no window
    // handle, and then no release is sent.
    if (data.pressedKeys.erase(event->detail))
        callKeyEvent(data, event, method_X11TopLevelWindowHandle_handleKeyReleasedEvent, plain, us, false, false);
    // The fetched event is already off the queue and would be lost if not dispatched here. It
    // comes after the release to keep the order of events, and it may itself be a release that
    // leads back into this function; stop is passed on for it.
    if (next) {
        handleEvent(data, next, stop);
        free(next);
    }
}

// Starts or continues a click sequence. The count changes on release, so Java gets the number of
// clicks completed before this press: 0 for the first press, 1 for the second press of a double
// click.
void handleButtonPress(DisplayData& data, xcb_button_press_event_t* event) {
    // Buttons 4 and 5 are wheel steps, which handleButtonRelease reports once per press and
    // release pair.
    if (event->detail == 4 || event->detail == 5)
        return;
    // A sequence goes on only with the same window, button and exact position, at most 500 ms
    // after the press of the previous click. The unsigned difference survives the wrap of the
    // 32-bit server time: from 0xFFFFFF00 to 0x64 it gives 356.
    if (data.clickCount != 0 && event->event == data.clickWindow && event->event_x == data.clickX &&
        event->event_y == data.clickY && event->detail == data.clickButton &&
        uint32_t(event->time - data.lastClickTime) <= 500) {
        data.pressTime = event->time;
    } else {
        data.clickWindow = event->event;
        data.clickButton = event->detail;
        data.clickCount = 0;
        data.clickX = event->event_x;
        data.clickY = event->event_y;
        data.pressTime = event->time;
    }
    if (jobject handle = findWindowHandle(data, event->event)) {
        data.env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleMouseButtonPressedEvent, jlong(event->time),
                                 toJavaModifiers(data, event->state), capsOf(event->state), toJavaButtons(event->state),
                                 jint(event->detail), jint(event->event_x), jint(event->event_y), jint(event->root_x),
                                 jint(event->root_y), jint(data.clickCount));
        describePendingException(data.env);
        data.env->DeleteLocalRef(handle);
    }
}

// Ends a drag, reports a wheel step or completes a click. During a drag, buttons 1 to 3 go to the
// drag code alone and leave the click state untouched.
void handleButtonRelease(DisplayData& data, xcb_button_release_event_t* event) {
    if (data.dragging && event->detail >= 1 && event->detail <= 3) {
        handleDragButtonRelease(data, event);
        return;
    }
    jobject handle = findWindowHandle(data, event->event);
    JNIEnv* env = data.env;
    if (event->detail == 4 || event->detail == 5) {
        if (handle)
            env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleMouseWheelEvent, jlong(event->time),
                                toJavaModifiers(data, event->state), capsOf(event->state), toJavaButtons(event->state),
                                jint(event->event_x), jint(event->event_y), jint(event->root_x), jint(event->root_y),
                                jint(event->detail == 4 ? -1 : 1));
    } else {
        // Counts a click only if the button comes up where it went down. Example: press at 1000
        // and release at 1080 make count 1 with lastClickTime 1000; press at 1300 is within 500
        // ms, and release at 1380 makes count 2 with lastClickTime 1300.
        if (event->event == data.clickWindow && event->detail == data.clickButton && event->event_x == data.clickX &&
            event->event_y == data.clickY) {
            // The first click may be held for any length of time; the 500 ms limit applies from
            // the second one on.
            if (data.clickCount == 0) {
                data.clickCount = 1;
                // Stores the time of the press, not of the release, so the limit for the next
                // click runs from press to press.
                data.lastClickTime = data.pressTime;
            } else if (uint32_t(event->time - data.lastClickTime) <= 500) {
                ++data.clickCount;
                data.lastClickTime = data.pressTime;
            } else {
                // The second or a later click was held too long: with lastClickTime 1000, a press
                // at 1300 released at 1600 is 600 ms away and resets the count.
                data.clickCount = 0;
            }
        }
        if (handle)
            env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleMouseButtonReleasedEvent, jlong(event->time),
                                toJavaModifiers(data, event->state), capsOf(event->state), toJavaButtons(event->state),
                                jint(event->detail), jint(event->event_x), jint(event->event_y), jint(event->root_x),
                                jint(event->root_y), jint(data.clickCount));
    }
    if (handle) {
        describePendingException(env);
        env->DeleteLocalRef(handle);
    }
}

void handleMotion(DisplayData& data, xcb_motion_notify_event_t* event) {
    // Stored before the drag branch returns, so it holds the latest motion during a drag as well.
    data.lastMotionEvent = *event;
    if (data.dragging && !data.dropSent) {
        updateDragTarget(data, *event);
        return;
    }
    if (jobject handle = findWindowHandle(data, event->event)) {
        // No window has the id 0, so any movement breaks the click sequence: the next press starts
        // at 0 even if the pointer has come back to the same spot.
        data.clickWindow = 0;
        data.env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleMouseMovedEvent, jlong(event->time),
                                 toJavaModifiers(data, event->state), capsOf(event->state), toJavaButtons(event->state),
                                 jint(event->event_x), jint(event->event_y), jint(event->root_x), jint(event->root_y));
        describePendingException(data.env);
        data.env->DeleteLocalRef(handle);
    }
}

// Serves both enter and leave, which share one struct in xcb; the caller picks the Java method.
// Crossings are dropped for the whole drag, including the time after the drop was sent.
void handleCrossing(DisplayData& data, xcb_enter_notify_event_t* event, jmethodID method) {
    if (data.dragging)
        return;
    if (jobject handle = findWindowHandle(data, event->event)) {
        data.env->CallVoidMethod(handle, method, jlong(event->time), toJavaModifiers(data, event->state), capsOf(event->state),
                                 toJavaButtons(event->state), jint(event->event_x), jint(event->event_y),
                                 jint(event->root_x), jint(event->root_y));
        describePendingException(data.env);
        data.env->DeleteLocalRef(handle);
    }
}

} // namespace

// Maps a key symbol to the exported key code, or to 0 if there is none. Ranges are computed by
// offset: 0x35 gives 5 + KEY_0, that is 32, and 0xFFBF gives 1 + KEY_F1, that is KEY_F2. Upper and
// lower case letters give the same code.
int32_t keySymToKeyCode(uint32_t sym) {
    if (sym >= 0x41 && sym <= 0x5A)
        return int32_t(sym - 0x41) + KEY_A;
    if (sym >= 0x61 && sym <= 0x7A)
        return int32_t(sym - 0x61) + KEY_A;
    if (sym >= 0x30 && sym <= 0x39)
        return int32_t(sym - 0x30) + KEY_0;
    if (sym >= 0xFFB0 && sym <= 0xFFB9)
        return int32_t(sym - 0xFFB0) + KEY_KEYPAD_0;
    if (sym >= 0xFFBE && sym <= 0xFFDB)
        return int32_t(sym - 0xFFBE) + KEY_F1;
    // Covers "!" to "/" in ASCII order: 0x2F gives 14 + 37 = 51, which is KEY_SLASH.
    if (sym >= 0x21 && sym <= 0x2F)
        return int32_t(sym - 0x21) + KEY_EXCLAMATION_MARK;
    for (KeyCodeOfSym const& entry : singleSyms)
        if (entry.sym == sym)
            return entry.code;
    return 0;
}

// Packs the modifiers into the bits Java gets: Shift and Control together give 3. Bits 8 and 16
// are never set together, because the tracked right Alt replaces the Mod1 bit.
int32_t toJavaModifiers(DisplayData const& data, uint32_t state) {
    int32_t bits = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        bits |= 1;
    if (state & XCB_MOD_MASK_CONTROL)
        bits |= 2;
    if (state & XCB_MOD_MASK_4)
        bits |= 4;
    if ((state & XCB_MOD_MASK_1) && !data.rightAltDuringDrag)
        bits |= 8;
    if (data.rightAltDuringDrag)
        bits |= 16;
    return bits;
}

jboolean capsOf(uint32_t state) {
    return (state & XCB_MOD_MASK_LOCK) ? JNI_TRUE : JNI_FALSE;
}

// Core events carry the state from just before the event, so a press of button 1 alone gives 0
// here and its release gives 1. Button 3 becomes 4, as each button has its own bit.
int32_t toJavaButtons(uint32_t state) {
    return ((state & XCB_BUTTON_MASK_1) ? 1 : 0) | ((state & XCB_BUTTON_MASK_2) ? 2 : 0) | ((state & XCB_BUTTON_MASK_3) ? 4 : 0);
}

// Rebuilds the keymap and its two states from the core keyboard. It returns null on success,
// otherwise a constant message that must not be freed. Each old object is released only once its
// replacement exists, so after a failure the key handlers can go on with the previous state.
char const* updateKeyboardLayout(DisplayData& data) {
    int32_t device = xkb_x11_get_core_keyboard_device_id(data.connection);
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(data.xkbContext, data.connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return "Could not initialize current keyboard keymap";
    // Does nothing on null, which the first call relies on. An old state made from this keymap
    // holds its own reference, so it stays usable if the next step fails.
    xkb_keymap_unref(data.currentLayoutKeymap);
    data.currentLayoutKeymap = keymap;
    // This state starts with the modifiers and layout group active on the device now, so a layout
    // change while Shift is held does not lose it.
    xkb_state* state = xkb_x11_state_new_from_device(keymap, data.connection, device);
    if (!state)
        return "Could not initialize current keyboard layout state";
    xkb_state_unref(data.currentLayoutState);
    data.currentLayoutState = state;
    // A fresh state has no modifiers and layout group 0, which is what makes the plain symbol
    // independent of the keys held.
    xkb_state* plain = xkb_state_new(keymap);
    if (!plain)
        return "Could not initialize current keyboard layout state without modifiers";
    xkb_state_unref(data.currentLayoutNoModifiersState);
    data.currentLayoutNoModifiersState = plain;
    return nullptr;
}

void handleXkbEvent(DisplayData& data, xcb_generic_event_t* event) {
    // Every XKB event carries its kind in the second byte.
    uint8_t kind = reinterpret_cast<uint8_t const*>(event)[1];
    // A new or remapped keyboard makes the old keymap stale. A failure is only printed, and the
    // event loop goes on.
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) {
        if (char const* failure = updateKeyboardLayout(data))
            std::fprintf(stderr, "%s\n", failure);
    } else if (kind == XCB_XKB_STATE_NOTIFY) {
        // handleKeyPress does not update the state itself, so pressed modifiers and layout group
        // switches reach currentLayoutState here. Base, latched and locked parts are passed
        // separately, as xkb needs them to work out the effective state.
        auto* state = reinterpret_cast<xcb_xkb_state_notify_event_t*>(event);
        xkb_state_update_mask(data.currentLayoutState, state->baseMods, state->latchedMods, state->lockedMods,
                              xkb_layout_index_t(state->baseGroup), xkb_layout_index_t(state->latchedGroup),
                              xkb_layout_index_t(state->lockedGroup));
    }
}

// Dispatches by type with the sent-event bit masked off. The event stays the caller's to free.
// Only a key release needs stop, since it may dispatch a further event.
void handleInputEvent(DisplayData& data, xcb_generic_event_t* event, bool& stop) {
    switch (event->response_type & 0x7F) {
    case XCB_KEY_PRESS:
        // Never a repeat when it arrives here: repeated presses are taken off the queue by
        // handleKeyRelease.
        handleKeyPress(data, reinterpret_cast<xcb_key_press_event_t*>(event), false);
        break;
    case XCB_KEY_RELEASE:
        handleKeyRelease(data, reinterpret_cast<xcb_key_release_event_t*>(event), stop);
        break;
    case XCB_BUTTON_PRESS:
        handleButtonPress(data, reinterpret_cast<xcb_button_press_event_t*>(event));
        break;
    case XCB_BUTTON_RELEASE:
        handleButtonRelease(data, reinterpret_cast<xcb_button_release_event_t*>(event));
        break;
    case XCB_MOTION_NOTIFY:
        handleMotion(data, reinterpret_cast<xcb_motion_notify_event_t*>(event));
        break;
    case XCB_ENTER_NOTIFY:
        handleCrossing(data, reinterpret_cast<xcb_enter_notify_event_t*>(event), method_X11TopLevelWindowHandle_handleMouseEnterEvent);
        break;
    case XCB_LEAVE_NOTIFY:
        handleCrossing(data, reinterpret_cast<xcb_enter_notify_event_t*>(event), method_X11TopLevelWindowHandle_handleMouseExitEvent);
        break;
    default:
        break;
    }
}

// Begin, update and end share one layout, so a single cast serves all three and the type only
// selects the Java method.
void handleTouchEvent(DisplayData& data, xcb_ge_generic_event_t* generic) {
    auto* event = reinterpret_cast<xcb_input_touch_begin_event_t*>(generic);
    jmethodID method = nullptr;
    switch (generic->event_type) {
    case XCB_INPUT_TOUCH_BEGIN:
        method = method_X11TopLevelWindowHandle_handleTouchPressedEvent;
        break;
    case XCB_INPUT_TOUCH_UPDATE:
        method = method_X11TopLevelWindowHandle_handleTouchUpdateEvent;
        break;
    case XCB_INPUT_TOUCH_END:
        method = method_X11TopLevelWindowHandle_handleTouchReleasedEvent;
        break;
    // Ownership notices have a different layout and nothing to report, so they are skipped without
    // the message for unknown types.
    case XCB_INPUT_TOUCH_OWNERSHIP:
        return;
    default:
        std::printf("UNHANDLED XInput event -> type: %d\n", generic->event_type);
        return;
    }
    // The library makes no child windows: without a handle for the child, the event window's handle
    // gets the touch.
    jobject handle = findWindowHandle(data, event->child);
    if (!handle)
        handle = findWindowHandle(data, event->event);
    if (!handle)
        return;
    // XInput sends coordinates as 16.16 fixed point: 0x00648000 is 6586368, which times 1/65536
    // gives 100.5. Java thus receives fractions of a pixel as doubles.
    constexpr double fixedOne = 1.0 / 65536.0;
    uint32_t state = event->mods.effective;
    data.env->CallVoidMethod(handle, method, jlong(event->time), toJavaModifiers(data, state), capsOf(state),
                             jint(event->detail), event->event_x * fixedOne, event->event_y * fixedOne,
                             event->root_x * fixedOne, event->root_y * fixedOne);
    describePendingException(data.env);
    data.env->DeleteLocalRef(handle);
}

} // namespace quenda_jni::x11
