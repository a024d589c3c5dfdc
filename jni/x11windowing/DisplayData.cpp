/*
 * Opens an X display for Java, runs its event loop and hands each event to the window, input,
 * keyboard, clipboard or drag handlers. openDisplay sets up a DisplayData step by step and enters
 * it in the set of live displays only when it is complete. processEvents then occupies its calling
 * thread until a shutdown message, a stop from an input handler or a broken connection, and
 * afterwards removes and deletes the display. Other threads reach a display through DisplayAccess,
 * whose shared lock holds off that deletion and which turns the handle of a deleted display into
 * null.
 */
#include "jni/x11windowing/DisplayData.h"

#include "jni/common/JniSupport.h"
#include "jni/x11windowing/X11Clipboard.h"
#include "jni/x11windowing/X11Input.h"
#include "jni/x11windowing/X11JavaBindings.h"
#include "jni/x11windowing/X11Windows.h"
#include "jni/x11windowing/XcbXkb.h"
#include "jni/x11windowing/XlibEvents.h"

#include <xcb/randr.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

namespace quenda_jni::x11 {
namespace {

// Displays whose loop has not ended. Exports hold the lock shared while they use a display; the loop
// takes it exclusively to delete its display.
std::shared_mutex liveDisplaysMutex;
// Looked up by address alone, so a handle can be checked without reading the memory it points to.
std::unordered_set<DisplayData*> liveDisplays;

// Thrown by the set-up steps and caught in openDisplay, which passes the message on to stderr and
// to the Java exception. It does not derive from std::exception, so it has to be caught by its own
// type.
struct OpenFailure {
    std::string message;
};

// A rectangle in root window coordinates. The comparison lets updateScreens drop an area it has
// already found.
struct ScreenRectangle {
    int x, y, width, height;
    bool operator==(ScreenRectangle const&) const = default;
};

// Searches all depths for a true color visual before it accepts a direct color one, and takes the
// first whose masks give 8 bits each to red, green and blue in the order 0xRRGGBB. The depth is
// stored with the visual because X refuses a window whose depth and visual do not match. The
// stored pointer refers to the connection's setup data: it is not owned and ends with the
// connection.
void chooseVisual(DisplayData& data) {
    for (uint8_t visualClass : {uint8_t(XCB_VISUAL_CLASS_TRUE_COLOR), uint8_t(XCB_VISUAL_CLASS_DIRECT_COLOR)}) {
        for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(data.screen); depth.rem; xcb_depth_next(&depth)) {
            for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                 xcb_visualtype_next(&visual)) {
                xcb_visualtype_t* type = visual.data;
                if (type->_class == visualClass && type->red_mask == 0xFF0000 && type->green_mask == 0xFF00 &&
                    type->blue_mask == 0xFF) {
                    data.visualDepth = depth.data;
                    data.visualType = type;
                    data.visualId = type->visual_id;
                    return;
                }
            }
        }
    }
    throw OpenFailure{"Could not find a true color 32 bit RGB visual"};
}

// The context comes first because the keymaps are compiled in it, and the extension is set up
// before the current layout is read. A failure part of the way leaves the finished pieces in data,
// where the destructor releases them.
void setUpKeyboard(DisplayData& data) {
    data.xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!data.xkbContext)
        throw OpenFailure{"Could not create xkb context"};
    if (!xkb_x11_setup_xkb_extension(data.connection, 1, 0, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                     &data.xkbFirstEvent, nullptr))
        throw OpenFailure{"Could not setup XKB extension"};
    // The result is null on success and otherwise the text of the failure.
    if (char const* failure = updateKeyboardLayout(data))
        throw OpenFailure{failure};
    // A second keymap, fixed to the us layout whatever the user has configured. The names left
    // null take the library's defaults.
    xkb_rule_names names{};
    names.layout = "us";
    data.usLayoutKeymap = xkb_keymap_new_from_names(data.xkbContext, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!data.usLayoutKeymap)
        throw OpenFailure{"Could not create us layout keymap"};
    data.usLayoutState = xkb_state_new(data.usLayoutKeymap);
    if (!data.usLayoutState)
        throw OpenFailure{"Could not create us layout keyboard state"};
    uint16_t const coreKeyboard = XCB_XKB_ID_USE_CORE_KBD;
    // The checked form waits for the server's verdict, so a refusal makes opening fail here. The
    // second selection below is unchecked, and an error from it would arrive in the event queue.
    xcb_generic_error_t* error = xcb_request_check(
        data.connection, xcb_xkb_select_events_checked(data.connection, coreKeyboard, 7, 0, 7, 0, 0, nullptr));
    if (error) {
        free(error);
        throw OpenFailure{"Could not select keyboard events"};
    }
    xcb_xkb_select_events(data.connection, coreKeyboard, 6, 0, 6, 0xFF, 0xFF, nullptr);
}

// This window is not mapped here. It gives the connection an address of its own: selection answers
// are requested for it, and stopEventLoopThread sends the shutdown message to it.
void createHiddenWindow(DisplayData& data) {
    data.hiddenWindow = xcb_generate_id(data.connection);
    uint32_t const eventMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(data.connection, XCB_COPY_FROM_PARENT, data.hiddenWindow, data.screen->root, 0, 0, 10, 10, 1,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, data.screen->root_visual, XCB_CW_EVENT_MASK, &eventMask);
}

// Either pointer may be null, depending on how far opening got. Deleting the data does not close
// the Xlib display, so that is done separately and last.
void closeOnFailure(DisplayData* data, Display* xlib) {
    if (data)
        delete data;
    if (xlib)
        XCloseDisplay(xlib);
}

} // namespace

// Waits for the server's answer and creates the atom if the name is new. Without a reply the
// result is XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, std::string const& name) {
    // The protocol has 16 bits for the length. A plain cast would turn 70000 into 4464, so longer
    // names are cut at 65535 bytes.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::min<size_t>(name.size(), 0xFFFF)), name.data()), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// Releases the keyboard objects only; the connection is closed by whoever deletes the data. They
// are created after the context, so without a context there are none. The unref functions accept
// null, which covers a set-up that stopped halfway.
DisplayData::~DisplayData() {
    if (xkbContext) {
        xkb_state_unref(usLayoutState);
        xkb_keymap_unref(usLayoutKeymap);
        xkb_state_unref(currentLayoutNoModifiersState);
        xkb_state_unref(currentLayoutState);
        xkb_keymap_unref(currentLayoutKeymap);
        xkb_context_unref(xkbContext);
    }
}

// The request expects the mask words directly behind the header, which the struct provides. The 1
// in the header counts 32-bit mask words, so a longer mask needs a larger count.
void DisplayData::enableTouchEvents(xcb_window_t window) {
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, 0x3C0000};
    xcb_input_xi_select_events(connection, window, 1, &mask.head);
}

// Only asks: the answer comes later as a SelectionNotify event and goes through
// handleSelectionEvent. The request is not flushed here; the loop does that before it waits.
void DisplayData::requestClipboardTypes() {
    xcb_convert_selection(connection, hiddenWindow, atoms.CLIPBOARD, atoms.TARGETS, atoms.CLIPBOARD, XCB_CURRENT_TIME);
}

// Returns null with a Java exception pending when a set-up step fails. On success the caller holds
// a pointer that processEvents deletes when its loop ends.
DisplayData* openDisplay(JNIEnv* env, jobject receiver, jstring displayName, jstring windowClassName) {
    DisplayData* data = nullptr;
    Display* xlib = nullptr;
    try {
        // Has to run before other Xlib calls, because the display is used from more than one
        // thread.
        XInitThreads();
        std::string name = toUtf8(env, displayName);
        // An empty name becomes null, which makes Xlib use the DISPLAY variable.
        xlib = XOpenDisplay(name.empty() ? nullptr : name.c_str());
        if (!xlib)
            throw OpenFailure{"Could not connect to X11, maybe you need to set DISPLAY?"};
        // The loop reads events through XCB, so XCB must own the queue before any event is read.
        // Xlib then gets events only through offerEventToXlib.
        XSetEventQueueOwner(xlib, XCBOwnsEventQueue);
        xcb_connection_t* connection = XGetXCBConnection(xlib);
        if (!connection || xcb_connection_has_error(connection))
            throw OpenFailure{"Could not connect to X11, maybe you need to set DISPLAY?"};
        xcb_setup_t const* setup = xcb_get_setup(connection);
        if (!setup)
            throw OpenFailure{"Could not get setup from connection"};
        data = new DisplayData;
        data->xlibDisplay = xlib;
        data->connection = connection;
        data->screen = xcb_setup_roots_iterator(setup).data;
        chooseVisual(*data);

        // This reply belongs to XCB's cache and must not be freed, unlike the XInput reply below.
        xcb_query_extension_reply_t const* randr = xcb_get_extension_data(connection, &xcb_randr_id);
        if (randr && randr->present) {
            data->hasRandR = true;
            data->randrFirstEvent = randr->first_event;
            xcb_randr_select_input(connection, data->screen->root, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
        } else {
            std::fputs("RandR extension not available - assuming single screen\n", stderr);
        }
        // Has to follow the RandR query, since hasRandR decides how the screens are found.
        updateScreens(env, receiver, *data);

        setUpKeyboard(*data);

        xcb_query_extension_reply_t* xinput = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, std::strlen("XInputExtension"), "XInputExtension"), nullptr);
        if (xinput) {
            data->hasXInput = xinput->present;
            // Generic events of all extensions share one event code, so handleEvent recognises
            // those of XInput by this opcode.
            data->xinputOpcode = xinput->major_opcode;
            free(xinput);
        }
        data->windowClassName = quenda_jni::toString(env, windowClassName);
        createHiddenWindow(*data);
        createInitialCursors(*data);
        // The pointer walks through the atoms in memory, so CLIPBOARD must stay the first field
        // and the fields must have the type and order of the QUENDA_X11_ATOMS list. A field out of
        // order would silently receive another name's atom.
        xcb_atom_t* atom = &data->atoms.CLIPBOARD;
#define QUENDA_X11_INTERN(field, atomName) *atom++ = internAtom(connection, atomName);
        QUENDA_X11_ATOMS(QUENDA_X11_INTERN)
#undef QUENDA_X11_INTERN
        xcb_flush(connection);
        // Entered last, when nothing more can fail, so the set holds no half-built display.
        std::unique_lock lock(liveDisplaysMutex);
        liveDisplays.insert(data);
        return data;
    } catch (OpenFailure const& failure) {
        closeOnFailure(data, xlib);
        std::fprintf(stderr, "Could not open display: %s\n", failure.message.c_str());
        jstring message = env->NewStringUTF(failure.message.c_str());
        auto exception = static_cast<jthrowable>(
            env->NewObject(class_CouldNotOpenDisplayException, constructor_CouldNotOpenDisplayException, displayName, message));
        // If the exception object could not be created, the JVM already has an exception of its
        // own pending, and that one is left to reach the caller.
        if (exception)
            env->Throw(exception);
        return nullptr;
    } catch (...) {
        closeOnFailure(data, xlib);
        throw;
    }
}

// Collects the active screen areas and reports them to Java between a begin and an end call, with
// the flag set on the first one. It runs once on opening and again at each RandR screen change.
void updateScreens(JNIEnv* env, jobject receiver, DisplayData& data) {
    std::vector<ScreenRectangle> rectangles;
    if (data.hasRandR) {
        xcb_connection_t* c = data.connection;
        xcb_randr_get_screen_resources_reply_t* resources =
            xcb_randr_get_screen_resources_reply(c, xcb_randr_get_screen_resources(c, data.screen->root), nullptr);
        if (resources) {
            xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_outputs(resources);
            for (int i = 0; i < xcb_randr_get_screen_resources_outputs_length(resources); ++i) {
                xcb_randr_get_output_info_reply_t* output = xcb_randr_get_output_info_reply(
                    c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr);
                if (!output)
                    continue;
                if (output->connection == XCB_RANDR_CONNECTION_CONNECTED) {
                    xcb_randr_crtc_t* crtcs = xcb_randr_get_output_info_crtcs(output);
                    // An output lists every CRTC that could drive it, not just the one in use. Two
                    // outputs that each list the same two active CRTCs give four candidates, of
                    // which two are kept; a CRTC that is switched off has size 0 and is dropped.
                    for (int j = 0; j < xcb_randr_get_output_info_crtcs_length(output); ++j) {
                        xcb_randr_get_crtc_info_reply_t* crtc = xcb_randr_get_crtc_info_reply(
                            c, xcb_randr_get_crtc_info(c, crtcs[j], resources->config_timestamp), nullptr);
                        if (!crtc)
                            continue;
                        ScreenRectangle rectangle{crtc->x, crtc->y, crtc->width, crtc->height};
                        if (crtc->width != 0 && crtc->height != 0 &&
                            std::find(rectangles.begin(), rectangles.end(), rectangle) == rectangles.end())
                            rectangles.push_back(rectangle);
                        free(crtc);
                    }
                }
                free(output);
            }
            free(resources);
        }
    }
    // Without RandR, without a reply or without an active CRTC the whole X screen counts as one,
    // so Java is told of at least one screen.
    if (rectangles.empty())
        rectangles.push_back({0, 0, data.screen->width_in_pixels, data.screen->height_in_pixels});
    env->CallVoidMethod(receiver, method_Display_beginScreenEditing);
    describePendingException(env);
    bool first = true;
    for (ScreenRectangle const& r : rectangles) {
        env->CallVoidMethod(receiver, method_Display_addScreen, jboolean(first), r.x, r.y, r.width, r.height);
        describePendingException(env);
        first = false;
    }
    env->CallVoidMethod(receiver, method_Display_endScreenEditing);
    describePendingException(env);
}

// Gives null for window 0, before the loop has set env and display, and when the Java call throws.
// The result is a local reference, which lasts until it is deleted or the native call returns, and
// processEvents is one long native call. X ids use at most 29 bits, so the cast to jint keeps the
// value.
jobject findWindowHandle(DisplayData& data, xcb_window_t window) {
    if (!data.env || !data.display || window == 0)
        return nullptr;
    jobject handle = data.env->CallObjectMethod(data.display, method_X11Display_getTopLevelWindowHandle, jint(window));
    if (data.env->ExceptionCheck()) {
        data.env->ExceptionDescribe();
        return nullptr;
    }
    return handle;
}

// Sends one event to its handler; the event stays owned by processEvents, which frees it.
// Extension event codes are assigned by the server at run time, so they are compared before the
// switch over the fixed core codes.
void handleEvent(DisplayData& data, xcb_generic_event_t* event, bool& stop) {
    // The top bit marks events made with a send request. A client message sent that way arrives as
    // 161 and becomes 33, XCB_CLIENT_MESSAGE, once the bit is removed.
    uint8_t code = event->response_type & 0x7F;
    if (data.hasRandR && code == data.randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
        updateScreens(data.env, data.display, data);
        return;
    }
    // Errors of unchecked requests arrive here with code 0, so an unset first event must not match
    // them.
    if (code == data.xkbFirstEvent && data.xkbFirstEvent != 0) {
        handleXkbEvent(data, event);
        return;
    }
    switch (code) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        handleInputEvent(data, event, stop);
        break;
    case XCB_PROPERTY_NOTIFY:
        // A running incremental clipboard transfer gets the first look at a property change;
        // window handling sees only what it declines.
        if (!handleIncrementalTransferProperty(data, reinterpret_cast<xcb_property_notify_event_t*>(event)))
            handleWindowEvent(data, event);
        break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
    case XCB_EXPOSE:
    case XCB_MAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
        handleWindowEvent(data, event);
        break;
    case XCB_SELECTION_CLEAR:
    case XCB_SELECTION_REQUEST:
    case XCB_SELECTION_NOTIFY:
        handleSelectionEvent(data, event);
        break;
    case XCB_CLIENT_MESSAGE: {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == data.atoms.WM_PROTOCOLS)
            handleWindowEvent(data, event);
        else if (message->type == data.atoms.SHUTDOWN_EVENT)
            stop = true;
        else
            handleDragMessage(data, message);
        break;
    }
    case XCB_GE_GENERIC: {
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (data.hasXInput && generic->extension == data.xinputOpcode)
            handleTouchEvent(data, generic);
        else
            std::printf("UNHANDLED XCB_GE_GENERIC event -> type: %d, extension: %d\n", generic->event_type,
                        generic->extension);
        break;
    }
    // Xlib no longer reads the queue itself, so events without a handler here are offered to it.
    default:
        offerEventToXlib(data.xlibDisplay, event);
        break;
    }
    describePendingException(data.env);
}

// Runs the loop on the calling thread and ends the life of data: the pointer is invalid once this
// returns.
void processEvents(JNIEnv* env, jobject receiver, DisplayData* data) {
    if (!data) {
        std::fputs("X11Display.processEvents() no DisplayData == nullptr !!!\n", stderr);
        return;
    }
    // A JNIEnv is valid only on its own thread and the receiver only during this call, so handlers
    // may use both only from within the loop.
    data->env = env;
    data->display = receiver;
    if (!data->connection) {
        std::fputs("X11Display.processEvents(), xcb_connection is null!!!\n", stderr);
    } else {
        data->requestClipboardTypes();
        bool stop = false;
        while (!stop) {
            // Requests made by the handlers are only buffered; without a flush they would stay
            // unsent while the thread sleeps in the wait.
            xcb_flush(data->connection);
            xcb_generic_event_t* event = xcb_wait_for_event(data->connection);
            if (!event) {
                std::fputs("Connection broken\n", stderr);
                std::fflush(stdout);
                break;
            }
            try {
                handleEvent(*data, event, stop);
            } catch (std::exception const& e) {
                // Nothing may escape into the JVM; the loop goes on with the next event.
                std::fprintf(stderr, "Failure while handling an X event: %s\n", e.what());
            }
            free(event);
        }
    }
    std::fflush(stdout);
    {
        // The exclusive lock waits until every DisplayAccess in use is gone, and later ones no
        // longer find the display. Resources are released while the connection is still open, and
        // data goes last because its fields are read until then.
        std::unique_lock lock(liveDisplaysMutex);
        liveDisplays.erase(data);
        releaseDisplayResources(env, *data);
        // On a broken connection Xlib would call its fatal I/O error handler, which ends the process:
        // the display is then left unclosed.
        if (data->xlibDisplay && !xcb_connection_has_error(data->connection))
            XCloseDisplay(data->xlibDisplay);
        delete data;
    }
    // The lock is already released here. A call that still brings the old handle before the field
    // is cleared finds the display missing from the set and gets null.
    jclass displayClass = env->GetObjectClass(receiver);
    if (!displayClass) {
        std::fputs("Could not get the JNI object class of Display\n", stderr);
        return;
    }
    jfieldID field = env->GetFieldID(displayClass, "mDisplayDataPtr", "J");
    if (!field) {
        // A failed lookup leaves a Java exception pending, which would otherwise be thrown when
        // this method returns.
        env->ExceptionClear();
        // The misspelt "fied" is the library's message as the application knows it.
        std::fputs("Could not get the JNI fied id of Display.mDisplayDataPtr\n", stderr);
        return;
    }
    env->SetLongField(receiver, field, 0);
}

// The destination receives the event, while window is the one named inside it; the two can differ,
// as in a message about a window sent to the root. The event is only queued, so a caller outside
// the loop has to flush.
void sendClientMessage(xcb_connection_t* connection, xcb_window_t destination, xcb_window_t window, xcb_atom_t type,
                       std::array<uint32_t, 5> const& data, uint32_t eventMask) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::memcpy(message.data.data32, data.data(), sizeof message.data.data32);
    xcb_send_event(connection, 0, destination, eventMask, reinterpret_cast<char const*>(&message));
}

// The loop sleeps in xcb_wait_for_event and would not notice a flag, so it is woken by an event.
// With an empty mask the server delivers it to the creator of the window, this same connection.
// The function does not wait for the loop to end, and events queued earlier are handled first.
void stopEventLoopThread(DisplayData& data) {
    sendClientMessage(data.connection, data.hiddenWindow, data.hiddenWindow, data.atoms.SHUTDOWN_EVENT, {}, XCB_EVENT_MASK_NO_EVENT);
    xcb_flush(data.connection);
}

// The lock is taken before the lookup and kept for the object's whole life, so a display found
// here cannot be deleted meanwhile. A long-lived object therefore delays the end of the loop.
DisplayAccess::DisplayAccess(jlong handle) : mData(fromHandle<DisplayData>(handle)) {
    liveDisplaysMutex.lock_shared();
    if (mData && !liveDisplays.contains(mData))
        mData = nullptr;
}

// The constructor keeps the lock even when it found no display, so the release needs no condition.
DisplayAccess::~DisplayAccess() {
    liveDisplaysMutex.unlock_shared();
}

} // namespace quenda_jni::x11
