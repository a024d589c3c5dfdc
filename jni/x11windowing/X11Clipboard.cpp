/*
 * Moves data between Java and other X clients through two selections, CLIPBOARD and XdndSelection,
 * both owned by the hidden window. Outgoing data stays in Java until another client asks;
 * `serveSelectionRequest` then fetches it, and `handleIncrementalTransferProperty` feeds out
 * answers too large for one request. Incoming data passes through a queue of reads: each answer
 * goes to the request at the front, and its handling asks for the next. A drag runs from
 * `startDragAndDrop` through `updateDragTarget` and `handleDragButtonRelease` to `endDrag`, with
 * Java callbacks for the application's own windows and XDND messages for others. Functions without
 * a JNIEnv parameter that call Java use the event loop's `data.env`, so they belong on that
 * thread.
 */
#include "jni/x11windowing/X11Clipboard.h"

#include "jni/common/JniSupport.h"
#include "jni/x11windowing/X11Input.h"
#include "jni/x11windowing/X11JavaBindings.h"
#include "jni/x11windowing/X11Windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quenda_jni::x11 {
namespace {

// Marks a target that takes no XDND messages. Versions read from a window are masked to 8 bits, so
// no real one can equal this value, which is also the initial value of `dragTargetVersion`.
constexpr uint32_t unknownVersion = 0xFFFFFFFF;
// The events the pointer grab reports during a drag: motion with button 1 held, and the release
// that ends it.
constexpr uint16_t grabMask = XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_1_MOTION;
// What an incremental transfer sends per property change.
constexpr size_t incrementalChunkBytes = 1 << 18;

// The server's name of an atom as a Java string (cut to 2048 bytes; empty when the server does not
// answer). Atom names are Latin-1 text.
jstring atomNameToJavaString(DisplayData& data, xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(data.connection, xcb_get_atom_name(data.connection, atom), nullptr);
    std::vector<jchar> chars;
    if (reply) {
        char const* name = xcb_get_atom_name_name(reply);
        int length = std::min(xcb_get_atom_name_name_length(reply), 2048);
        // The name is not null-terminated, so only its length bounds the loop. Going through
        // unsigned char keeps the upper half of Latin-1 intact: byte 0xE9 becomes U+00E9 instead
        // of being sign-extended to 0xFFE9.
        for (int i = 0; i < length; ++i)
            chars.push_back(static_cast<unsigned char>(name[i]));
        free(reply);
    }
    return data.env->NewString(chars.data(), jsize(chars.size()));
}

// Gives a String array in the order of the atoms, or null when the array cannot be created.
jobjectArray toJavaStrings(DisplayData& data, std::vector<xcb_atom_t> const& atoms) {
    JNIEnv* env = data.env;
    jobjectArray array = env->NewObjectArray(jsize(atoms.size()), class_java_lang_String, nullptr);
    if (!array)
        return nullptr;
    for (size_t i = 0; i < atoms.size(); ++i) {
        jstring name = atomNameToJavaString(data, atoms[i]);
        env->SetObjectArrayElement(array, jsize(i), name);
        // The event loop is one long native call, so local references would pile up until it ends
        // unless each is dropped here.
        env->DeleteLocalRef(name);
    }
    return array;
}

// Collects the atoms of a property in pieces of up to 1024. A missing property, a failed read or a
// format other than 32 adds nothing, so the result may be empty or partial.
std::vector<xcb_atom_t> readAtomList(DisplayData& data, xcb_window_t window, xcb_atom_t property) {
    std::vector<xcb_atom_t> atoms;
    uint32_t offset = 0;
    while (true) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            data.connection, xcb_get_property(data.connection, 0, window, property, XCB_ATOM_ATOM, offset, 1024), nullptr);
        if (!reply)
            break;
        int count = reply->format == 32 ? xcb_get_property_value_length(reply) / 4 : 0;
        auto* values = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.insert(atoms.end(), values, values + count);
        // Offsets count 32-bit units, the size of one atom. With 1500 atoms the first read gives
        // 1024 and leaves 1904 bytes, and the second starts at 1024 and gives the other 476.
        offset += uint32_t(count);
        // Requiring a nonzero count ends the loop for a property of the wrong format, where the
        // offset would never advance.
        bool more = reply->bytes_after > 0 && count > 0;
        free(reply);
        if (!more)
            break;
    }
    return atoms;
}

jobjectArray readAtomListProperty(DisplayData& data, xcb_window_t window, xcb_atom_t property) {
    return toJavaStrings(data, readAtomList(data, window, property));
}

// An XDND (or our own) message to `receiver`, flushed.
void sendClientMessage(DisplayData& data, xcb_window_t receiver, xcb_atom_t type, uint32_t l0, uint32_t l1, uint32_t l2,
                       uint32_t l3, uint32_t l4) {
    // The qualification is needed: inside this unnamed namespace the plain name finds only the
    // helper itself, not the function it wraps.
    x11::sendClientMessage(data.connection, receiver, receiver, type, {l0, l1, l2, l3, l4}, XCB_EVENT_MASK_NO_EVENT);
    xcb_flush(data.connection);
}

// Translates the action codes shared with Java into XDND atoms: 0 none, 1 private, 2 copy, 3 move,
// 4 link. Any other code counts as copy.
xcb_atom_t actionAtom(DisplayData const& data, int action) {
    switch (action) {
    case 0:
        return XCB_ATOM_NONE;
    case 1:
        return data.atoms.XdndActionPrivate;
    case 3:
        return data.atoms.XdndActionMove;
    case 4:
        return data.atoms.XdndActionLink;
    default:
        return data.atoms.XdndActionCopy;
    }
}

// The way back from `actionAtom`, except that an atom it does not know, None included, becomes 1
// and never 0. Callers that need "no action" must decide that themselves, as the XdndFinished
// branch does.
int actionCode(DisplayData const& data, xcb_atom_t atom) {
    if (atom == data.atoms.XdndActionCopy)
        return 2;
    if (atom == data.atoms.XdndActionMove)
        return 3;
    if (atom == data.atoms.XdndActionLink)
        return 4;
    return 1;
}

void setDragCursor(DisplayData& data, xcb_cursor_t cursor) {
    // This request replaces the event mask of the grab along with the cursor, so the mask has to
    // be given again or the drag would stop receiving its motion and release events. It has an
    // effect only while this client holds the grab.
    xcb_change_active_pointer_grab(data.connection, cursor, XCB_CURRENT_TIME, grabMask);
    xcb_flush(data.connection);
}

void callDisplay(DisplayData& data, jmethodID method) {
    data.env->CallVoidMethod(data.display, method);
    // Checked straight after the call, because JNI forbids most further calls while an exception
    // is pending.
    describePendingException(data.env);
}

// Ends a read whose request has already been taken off the queue. Closing the stream is how the
// Java reader learns that no more bytes come, so failed reads pass through here too. The request
// and its global reference are gone afterwards.
void finishRequest(DisplayData& data, ClipboardReadRequest* request) {
    data.env->CallVoidMethod(request->stream, method_OutputStream_close);
    describePendingException(data.env);
    data.env->DeleteGlobalRef(request->stream);
    delete request;
}

void releaseTargetHandle(DisplayData& data) {
    if (data.dragTargetHandle) {
        data.env->DeleteGlobalRef(data.dragTargetHandle);
        data.dragTargetHandle = nullptr;
    }
}

// Tells the current target that the drag has left it, then forgets the target. An own window gets
// a Java exit event; another client gets XdndLeave only under the conditions in which
// `updateDragTarget` sent it XdndEnter. With no target it only resets the fields.
void leaveDragTarget(DisplayData& data) {
    if (data.dragTargetWindow != 0) {
        if (data.dragTargetHandle) {
            data.env->CallVoidMethod(data.dragTargetHandle, method_X11TopLevelWindowHandle_handleInternalDragExitEvent);
            describePendingException(data.env);
        } else if (data.dragTargetVersion != unknownVersion && !data.dragTypes.empty()) {
            sendClientMessage(data, data.dragTargetWindow, data.atoms.XdndLeave, data.hiddenWindow, 0, 0, 0, 0);
        }
    }
    data.dragTargetWindow = 0;
    releaseTargetHandle(data);
    data.dragTargetVersion = unknownVersion;
}

// Clears the drag state, frees the pointer and tells Java. The target hears nothing from here, so
// a drag that ends without a drop must go through `leaveDragTarget` first, while the window and
// handle are still known.
void endDrag(DisplayData& data) {
    data.dragging = false;
    data.dragTypes.clear();
    data.dragTargetWindow = 0;
    releaseTargetHandle(data);
    xcb_ungrab_pointer(data.connection, XCB_CURRENT_TIME);
    callDisplay(data, method_X11Display_stopDragAndDrop);
}

// For drags over the application's own windows: code 2 (copy) with Control held, otherwise 3
// (move).
int internalAction(uint32_t state) {
    return (state & XCB_MOD_MASK_CONTROL) ? 2 : 3;
}

bool hasProperty(DisplayData& data, xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        data.connection, xcb_get_property(data.connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    bool present = reply && reply->type != XCB_ATOM_NONE;
    free(reply);
    return present;
}

// Walks down from the root through the child under the pointer until a window carries WM_STATE,
// which the window manager sets on client windows. This steps through window manager frames to the
// application window inside. Returns 0 when the pointer is over no such window or a query fails;
// the coordinates hold the last successful query.
xcb_window_t findDropTargetUnderPointer(DisplayData& data, int16_t& rootX, int16_t& rootY) {
    xcb_window_t window = data.screen->root;
    while (true) {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(data.connection, xcb_query_pointer(data.connection, window), nullptr);
        if (!reply)
            return 0;
        xcb_window_t child = reply->child;
        rootX = reply->root_x;
        rootY = reply->root_y;
        free(reply);
        if (child == XCB_NONE)
            return 0;
        if (hasProperty(data, child, data.atoms.WM_STATE))
            return child;
        window = child;
    }
}

// Reports the pointer position to the current target, by Java callback or XdndPosition. A window
// without XDND support gets nothing.
void sendDragPosition(DisplayData& data, uint32_t state, xcb_timestamp_t time, int16_t rootX, int16_t rootY) {
    if (data.dragTargetWindow == 0)
        return;
    if (data.dragTargetHandle) {
        data.env->CallVoidMethod(data.dragTargetHandle, method_X11TopLevelWindowHandle_handleInternalDragOverEvent, jlong(time),
                                 toJavaModifiers(data, state), capsOf(state), toJavaButtons(state), jint(rootX), jint(rootY),
                                 jint(internalAction(state)));
        describePendingException(data.env);
    } else if (!data.dragTypes.empty() && data.dragTargetVersion != unknownVersion) {
        // The root position is packed as x in the high and y in the low 16 bits: x 300 and y 200
        // give 0x012C00C8. The cast to uint16_t keeps a negative y from sign-extending over the x
        // half.
        sendClientMessage(data, data.dragTargetWindow, data.atoms.XdndPosition, data.hiddenWindow, 0,
                          (uint32_t(uint16_t(rootX)) << 16) | uint16_t(rootY), XCB_CURRENT_TIME, data.atoms.XdndActionCopy);
    }
}

// Answers another client's request for our data. The property is written first and the
// SelectionNotify sent last, because the notification tells the requestor that the data is ready
// to read.
void serveSelectionRequest(DisplayData& data, xcb_selection_request_event_t* request) {
    JNIEnv* env = data.env;
    xcb_selection_notify_event_t reply{};
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = request->time;
    reply.requestor = request->requestor;
    reply.selection = request->selection;
    reply.target = request->target;
    // None means refusal and stays in place unless a branch below has written data. The
    // notification goes out either way, so the requestor is not left waiting.
    reply.property = XCB_ATOM_NONE;
    // Clients of old conventions name no property: the target then names it.
    xcb_atom_t property = request->property != XCB_ATOM_NONE ? request->property : request->target;
    if (request->selection == data.atoms.CLIPBOARD || request->selection == data.atoms.XdndSelection) {
        // Lets Java choose between the content of the clipboard and that of the running drag.
        jboolean fromDrag = request->selection == data.atoms.XdndSelection;
        if (request->target == data.atoms.TARGETS) {
            std::vector<xcb_atom_t> targets{data.atoms.TARGETS, data.atoms.MULTIPLE};
            auto names = static_cast<jobjectArray>(
                env->CallObjectMethod(data.display, method_X11Display_getNativeDataTypesOnClipboard, fromDrag));
            describePendingException(env);
            if (names) {
                for (jsize i = 0; i < env->GetArrayLength(names); ++i) {
                    auto name = static_cast<jstring>(env->GetObjectArrayElement(names, i));
                    targets.push_back(internAtom(data.connection, toUtf8(env, name)));
                    env->DeleteLocalRef(name);
                }
                env->DeleteLocalRef(names);
            }
            xcb_change_property(data.connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(targets.size()), targets.data());
            reply.property = property;
        } else if (request->target != data.atoms.MULTIPLE) {
            jstring name = atomNameToJavaString(data, request->target);
            auto bytes = static_cast<jbyteArray>(
                env->CallObjectMethod(data.display, method_X11Display_getClipboardDataForNativeDataType, name, fromDrag));
            describePendingException(env);
            env->DeleteLocalRef(name);
            if (bytes) {
                jsize length = env->GetArrayLength(bytes);
                jbyte* elements = env->GetByteArrayElements(bytes, nullptr);
                // The server states its limit in 4-byte units, and 64 bytes are kept back for the
                // request's own header. A limit of 4194303 units gives 16777212 - 64 = 16777148
                // bytes.
                size_t const largestProperty = size_t(xcb_get_maximum_request_length(data.connection)) * 4 - 64;
                if (size_t(length) <= largestProperty) {
                    xcb_change_property(data.connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                        request->target, 8, uint32_t(length), elements);
                } else {
                    // Too large for one request: announce the size with INCR and send it piece by piece
                    // as the requestor deletes the property.
                    IncrementalTransfer transfer{request->requestor, property, request->target, {}, 0};
                    // Copied, because the Java array is released below while the pieces go out
                    // over later turns of the event loop.
                    transfer.data.assign(reinterpret_cast<uint8_t*>(elements), reinterpret_cast<uint8_t*>(elements) + length);
                    // Asks for property events on the requestor's window. This must come before
                    // the INCR property is written, or its deletion, which starts the first piece,
                    // could go unseen.
                    uint32_t const mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(data.connection, request->requestor, XCB_CW_EVENT_MASK, &mask);
                    uint32_t const size = uint32_t(length);
                    xcb_change_property(data.connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                        internAtom(data.connection, "INCR"), 32, 1, &size);
                    data.incrementalTransfers.push_back(std::move(transfer));
                }
                // The bytes were only read, so JNI_ABORT skips copying them back into the Java
                // array.
                env->ReleaseByteArrayElements(bytes, elements, JNI_ABORT);
                env->DeleteLocalRef(bytes);
                reply.property = property;
            }
        }
    }
    xcb_send_event(data.connection, 1, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char const*>(&reply));
    xcb_flush(data.connection);
}

// Writes an arrived answer into the stream of the oldest queued request, closes the stream and
// asks for the next one.
void readSelectionData(DisplayData& data, xcb_selection_notify_event_t* notify) {
    ClipboardReadRequest* request = nullptr;
    {
        // The mutex covers only the removal. The Java calls below can take long, and
        // `requestNextClipboardData` takes the same mutex.
        base::core::LockGuard guard(data.clipboardReadMutex);
        if (data.clipboardReadRequests.empty())
            return;
        request = data.clipboardReadRequests.front();
        data.clipboardReadRequests.pop_front();
    }
    // The owner could not supply the type: the reader gets an empty, closed stream.
    if (notify->property == XCB_ATOM_NONE) {
        data.requestNextClipboardData();
        finishRequest(data, request);
        return;
    }
    // An answer carries no identity of its request, so selection and target are compared. On a
    // mismatch the front request is given up and its stream closed without data, so that the queue
    // keeps moving.
    if (notify->selection != request->selection || notify->target != request->target) {
        std::printf("Got selection notify for unrequested data type\n");
        std::fflush(stdout);
        finishRequest(data, request);
        data.requestNextClipboardData();
        return;
    }
    // Offsets and lengths are in 4-byte units, so one read brings up to 65536 bytes. For 100000
    // bytes the first read leaves 34464, and the second starts at offset 16384 and brings the
    // rest. The property is named after the selection because `requestNextClipboardData` asked for
    // it there.
    uint32_t offset = 0;
    while (true) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            data.connection,
            xcb_get_property(data.connection, 0, data.hiddenWindow, request->selection, XCB_GET_PROPERTY_TYPE_ANY, offset, 16384),
            nullptr);
        if (!reply)
            break;
        int length = xcb_get_property_value_length(reply);
        auto* bytes = static_cast<uint8_t const*>(xcb_get_property_value(reply));
        for (int i = 0; i < length; ++i)
            data.env->CallVoidMethod(request->stream, method_OutputStream_write, jint(bytes[i]));
        describePendingException(data.env);
        offset += uint32_t(length) / 4;
        bool more = reply->bytes_after > 0 && length > 0;
        free(reply);
        if (!more)
            break;
    }
    // Asked only after the property has been read to its end: the next answer from this selection
    // lands in the same property and would replace what is still being read.
    data.requestNextClipboardData();
    finishRequest(data, request);
}

// Passes the XDND messages of a drag begun by another client to the application window they name;
// messages for unknown windows are dropped. The source window, `l[0]`, goes along with position
// and drop so that Java can name it when it replies.
void handleIncomingDrag(DisplayData& data, xcb_client_message_event_t* message) {
    JNIEnv* env = data.env;
    jobject handle = findWindowHandle(data, message->window);
    if (!handle)
        return;
    uint32_t const* l = message->data.data32;
    Atoms const& a = data.atoms;
    if (message->type == a.XdndEnter) {
        jobjectArray types = nullptr;
        // Bit 0 says that the source offers more than three types and lists them in a property on
        // its own window. Otherwise up to three atoms travel in the message itself, with 0 for an
        // unused slot.
        if (l[1] & 1) {
            types = readAtomListProperty(data, l[0], a.XdndTypeList);
        } else {
            std::vector<xcb_atom_t> atoms;
            for (int i = 2; i < 5; ++i)
                if (l[i] != 0)
                    atoms.push_back(l[i]);
            if (!atoms.empty())
                types = toJavaStrings(data, atoms);
        }
        if (types) {
            env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleExternalDragEnterEvent, types);
            env->DeleteLocalRef(types);
        }
    } else if (message->type == a.XdndPosition) {
        // Undoes the packing of the position: 0x012C00C8 gives x 300 and y 200. The time is passed
        // as 0.
        env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleExternalDragOverEvent, jlong(0), jint(l[2] >> 16),
                            jint(l[2] & 0xFFFF), jint(l[0]), jint(actionCode(data, l[4])));
    } else if (message->type == a.XdndLeave) {
        env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleExternalDragExitEvent);
    } else if (message->type == a.XdndDrop) {
        env->CallVoidMethod(handle, method_X11TopLevelWindowHandle_handleExternalDropEvent, jint(l[0]));
    }
    describePendingException(env);
    env->DeleteLocalRef(handle);
}

} // namespace

// Takes over `stream`, which must be a global reference; `finishRequest` or
// `releaseDisplayResources` deletes it.
void DisplayData::addClipboardDataReadRequest(xcb_atom_t selection, xcb_atom_t target, jobject stream) {
    bool wasEmpty;
    {
        base::core::LockGuard guard(clipboardReadMutex);
        wasEmpty = clipboardReadRequests.empty();
        clipboardReadRequests.push_back(new ClipboardReadRequest{selection, target, stream});
    }
    // A queue that already held requests has an answer outstanding, and handling that answer asks
    // for the next one. Only the first request has to start the chain.
    if (wasEmpty)
        requestNextClipboardData();
}

// Sends the request at the front to the selection's owner but leaves it queued, since
// `readSelectionData` takes it off when the answer comes. Does nothing on an empty queue.
void DisplayData::requestNextClipboardData() {
    ClipboardReadRequest request{};
    {
        base::core::LockGuard guard(clipboardReadMutex);
        if (clipboardReadRequests.empty())
            return;
        // Copied by value, because once the mutex is released the event loop may remove and delete
        // the request.
        request = *clipboardReadRequests.front();
    }
    xcb_convert_selection(connection, hiddenWindow, request.selection, request.target, request.selection, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

void handleSelectionEvent(DisplayData& data, xcb_generic_event_t* event) {
    // The top bit marks events sent by another client with SendEvent. Selection answers arrive
    // that way, so without the mask they would match no case.
    switch (event->response_type & 0x7F) {
    case XCB_SELECTION_CLEAR:
        // Another client now owns the clipboard: ask it for its types and let Java drop the old
        // content. Losing XdndSelection needs no such step.
        if (reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection == data.atoms.CLIPBOARD) {
            data.clipboardOwned = false;
            data.requestClipboardTypes();
            callDisplay(data, method_X11Display_clearClipboard);
        }
        break;
    case XCB_SELECTION_REQUEST:
        serveSelectionRequest(data, reinterpret_cast<xcb_selection_request_event_t*>(event));
        break;
    case XCB_SELECTION_NOTIFY: {
        auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        // An answer listing types updates Java's view of the clipboard and belongs to no queued
        // read; any other target is data for the queue.
        if (notify->target == data.atoms.TARGETS) {
            if (notify->property != XCB_ATOM_NONE) {
                jobjectArray types = readAtomListProperty(data, data.hiddenWindow, notify->property);
                data.env->CallVoidMethod(data.display, method_X11Display_updateClipboardContents, types);
                describePendingException(data.env);
                data.env->DeleteLocalRef(types);
            }
        } else {
            readSelectionData(data, notify);
        }
        break;
    }
    default:
        break;
    }
}

// Sends the next piece when a requestor deletes the property, its sign that the previous piece was
// read. Returns true when the event belonged to a transfer. For 600000 bytes, deleting the INCR
// announcement brings 262144 bytes, the next two deletions 262144 and 75712, and the fourth the
// empty piece that ends the transfer.
bool handleIncrementalTransferProperty(DisplayData& data, xcb_property_notify_event_t* event) {
    if (event->state != XCB_PROPERTY_DELETE)
        return false;
    auto transfer = std::find_if(data.incrementalTransfers.begin(), data.incrementalTransfers.end(), [&](auto const& t) {
        return t.requestor == event->window && t.property == event->atom;
    });
    if (transfer == data.incrementalTransfers.end())
        return false;
    size_t count = std::min(incrementalChunkBytes, transfer->data.size() - transfer->sent);
    xcb_change_property(data.connection, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, transfer->type, 8,
                        uint32_t(count), transfer->data.data() + transfer->sent);
    transfer->sent += count;
    // The empty piece that ends the transfer has been written: nothing more to wait for.
    if (count == 0) {
        // Our own hidden window keeps the mask it was made with; another client's window gets ours back
        // to nothing.
        uint32_t const mask = transfer->requestor == data.hiddenWindow ? uint32_t(XCB_EVENT_MASK_STRUCTURE_NOTIFY)
                                                                        : uint32_t(XCB_EVENT_MASK_NO_EVENT);
        xcb_change_window_attributes(data.connection, transfer->requestor, XCB_CW_EVENT_MASK, &mask);
        data.incrementalTransfers.erase(transfer);
    }
    xcb_flush(data.connection);
    return true;
}

// Handles both sides of a drag: answers to our own drag, which count only while one is running,
// and messages of foreign drags aimed at our windows.
void handleDragMessage(DisplayData& data, xcb_client_message_event_t* message) {
    Atoms const& a = data.atoms;
    uint32_t const* l = message->data.data32;
    if (message->type == a.INTERNAL_DROP_FINISHED) {
        data.rightAltDuringDrag = false;
        if (data.dragging) {
            // Without a drop the target still believes that the drag is over it, so it is told to
            // leave before `endDrag` forgets it.
            if (!data.dropSent)
                leaveDragTarget(data);
            endDrag(data);
        }
    } else if (message->type == a.XdndStatus) {
        if (!data.dragging)
            return;
        if (l[1] & 1) {
            data.dragTargetAccepts = true;
            // The cursor follows the action that the target chose; anything other than copy or
            // link shows the move cursor.
            setDragCursor(data, l[4] == a.XdndActionCopy   ? data.dragCursors[1]
                                : l[4] == a.XdndActionLink ? data.dragCursors[3]
                                                           : data.dragCursors[2]);
        } else {
            data.dragTargetAccepts = false;
            setDragCursor(data, data.dragCursors[0]);
        }
    } else if (message->type == a.XdndFinished) {
        if (!data.dragging || !data.dropSent)
            return;
        // Bit 0 says whether the target performed the drop. It has to be tested first, since
        // `actionCode` would turn a None atom into 1 and report a refused drop as done.
        int action = (l[1] & 1) ? actionCode(data, l[2]) : 0;
        data.env->CallVoidMethod(data.display, method_X11Display_droppedExternally, jint(action));
        describePendingException(data.env);
        data.rightAltDuringDrag = false;
        endDrag(data);
    } else if (message->type == a.XdndEnter || message->type == a.XdndPosition || message->type == a.XdndLeave ||
               message->type == a.XdndDrop) {
        handleIncomingDrag(data, message);
    }
}

// Returns true when the key cancelled the drag. Java is told first, then the target, and the state
// is cleared last.
bool handleDragKey(DisplayData& data, uint32_t keySym, bool pressed) {
    if (pressed && keySym == 0xFF1B) {
        callDisplay(data, method_X11Display_dragAndDropCancelled);
        data.rightAltDuringDrag = false;
        leaveDragTarget(data);
        endDrag(data);
        return true;
    }
    // Keeps the modifier state of the last motion up to date, so that pressing or releasing
    // Control changes the action without a pointer move. Other keys leave `bit` at 0 and the state
    // unchanged, though the target is still refreshed.
    uint16_t bit = 0;
    if (keySym == 0xFFE1 || keySym == 0xFFE2)
        bit = XCB_MOD_MASK_SHIFT;
    else if (keySym == 0xFFE3 || keySym == 0xFFE4)
        bit = XCB_MOD_MASK_CONTROL;
    else if (keySym == 0xFFE9 || keySym == 0xFFEA)
        bit = XCB_MOD_MASK_1;
    if (pressed)
        data.lastMotionEvent.state |= bit;
    else
        data.lastMotionEvent.state &= uint16_t(~bit);
    xcb_motion_notify_event_t motion = data.lastMotionEvent;
    updateDragTarget(data, motion);
    return false;
}

// Turns the release into a drop: a Java event for an own window, XdndDrop for another client that
// accepts, otherwise an immediate end. In the first two cases the drag stays open until
// INTERNAL_DROP_FINISHED or XdndFinished arrives. Once a drop has been sent, further releases are
// ignored.
void handleDragButtonRelease(DisplayData& data, xcb_button_release_event_t* event) {
    if (data.dropSent)
        return;
    if (data.dragTargetWindow != 0 && data.dragTargetHandle) {
        data.env->CallVoidMethod(data.dragTargetHandle, method_X11TopLevelWindowHandle_handleInternalDropEvent, jlong(event->time),
                                 toJavaModifiers(data, event->state), capsOf(event->state), toJavaButtons(event->state),
                                 jint(event->root_x), jint(event->root_y), jint(internalAction(event->state)));
        describePendingException(data.env);
        data.dragTargetWindow = 0;
        data.dropSent = true;
    } else if (data.dragTargetWindow != 0 && data.dragTargetAccepts && !data.dragTypes.empty() &&
               data.dragTargetVersion != unknownVersion) {
        sendClientMessage(data, data.dragTargetWindow, data.atoms.XdndDrop, data.hiddenWindow, 0, XCB_CURRENT_TIME, 0, 0);
        data.dragTargetWindow = 0;
        data.dropSent = true;
    } else {
        // No answer will come for a drop that nobody takes, so Java gets action 0 here and the
        // drag ends at once.
        data.env->CallVoidMethod(data.display, method_X11Display_droppedExternally, jint(0));
        describePendingException(data.env);
        data.rightAltDuringDrag = false;
        leaveDragTarget(data);
        endDrag(data);
        data.dragTargetWindow = 0;
        data.dropSent = true;
    }
}

// Finds the window under the pointer, sends leave and enter when it differs from the current
// target, then reports the position. The coordinates come from the fresh query, which matters when
// `handleDragKey` replays an old motion event.
void updateDragTarget(DisplayData& data, xcb_motion_notify_event_t const& event) {
    int16_t rootX = event.root_x, rootY = event.root_y;
    xcb_window_t target = findDropTargetUnderPointer(data, rootX, rootY);
    if (target != data.dragTargetWindow) {
        // Must run before the new window is stored, since it addresses whatever the target fields
        // still hold.
        leaveDragTarget(data);
        data.dragTargetWindow = target;
        releaseTargetHandle(data);
        if (target != 0) {
            if (jobject handle = findWindowHandle(data, target)) {
                data.dragTargetVersion = 5;
                // The handle is kept across events, so it needs a global reference;
                // `releaseTargetHandle` deletes it.
                data.dragTargetHandle = data.env->NewGlobalRef(handle);
                data.env->DeleteLocalRef(handle);
                data.env->CallVoidMethod(data.dragTargetHandle, method_X11TopLevelWindowHandle_handleInternalDragEnterEvent,
                                         jlong(event.time), toJavaModifiers(data, event.state), capsOf(event.state),
                                         toJavaButtons(event.state), jint(rootX), jint(rootY));
                describePendingException(data.env);
            } else {
                xcb_get_property_reply_t* aware = xcb_get_property_reply(
                    data.connection,
                    xcb_get_property(data.connection, 0, target, data.atoms.XdndAware, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr);
                // XdndAware must hold exactly one 32-bit value, the XDND version the window
                // supports. Anything else marks the window as no XDND target, and it receives no
                // messages.
                if (aware && aware->format == 32 && xcb_get_property_value_length(aware) == 4) {
                    data.dragTargetVersion = *static_cast<uint32_t*>(xcb_get_property_value(aware)) & 0xFF;
                    if (!data.dragTypes.empty()) {
                        // The version goes into the top byte, at most 5, and bit 0 announces more
                        // than three types. Version 5 with four types gives 0x05000001; the
                        // receiver then reads the full list from XdndTypeList on the hidden
                        // window.
                        uint32_t version = std::min<uint32_t>(data.dragTargetVersion, 5);
                        uint32_t types[3] = {};
                        for (size_t i = 0; i < 3 && i < data.dragTypes.size(); ++i)
                            types[i] = data.dragTypes[i];
                        sendClientMessage(data, target, data.atoms.XdndEnter, data.hiddenWindow,
                                          (version << 24) | (data.dragTypes.size() > 3 ? 1 : 0), types[0], types[1], types[2]);
                    }
                } else {
                    data.dragTargetVersion = unknownVersion;
                }
                free(aware);
            }
        } else {
            data.dragTargetVersion = unknownVersion;
        }
    }
    sendDragPosition(data, event.state, event.time, rootX, rootY);
}

// Drops the Java references still held by queued reads and the drag target. The queue is emptied
// and the handle set to null, so a repeated call finds nothing to delete twice.
void releaseDisplayResources(JNIEnv* env, DisplayData& data) {
    for (ClipboardReadRequest* request : data.clipboardReadRequests) {
        env->DeleteGlobalRef(request->stream);
        delete request;
    }
    data.clipboardReadRequests.clear();
    if (data.dragTargetHandle)
        env->DeleteGlobalRef(data.dragTargetHandle);
    data.dragTargetHandle = nullptr;
}

// Claims the clipboard without sending any data; the bytes are fetched from Java when a client
// asks for them.
void dataAddedToClipboard(DisplayData& data) {
    data.clipboardOwned = true;
    xcb_set_selection_owner(data.connection, data.hiddenWindow, data.atoms.CLIPBOARD, XCB_CURRENT_TIME);
    xcb_flush(data.connection);
}

void readClipboardData(JNIEnv* env, DisplayData& data, jstring type, bool fromDragAndDrop, jobject stream) {
    xcb_atom_t target = internAtom(data.connection, toUtf8(env, type));
    xcb_atom_t selection = fromDragAndDrop ? data.atoms.XdndSelection : data.atoms.CLIPBOARD;
    // The caller's reference is valid only during this call and on this thread, whereas the event
    // loop writes to the stream later, so the queue gets a global one.
    data.addClipboardDataReadRequest(selection, target, env->NewGlobalRef(stream));
}

// Prepares a drag from this application; null `types` means an empty list, with which no XDND
// messages go to other clients. The type list and the selection are set on the hidden window
// because XdndEnter names it as the source, and targets look there for both.
void startDragAndDrop(JNIEnv* env, DisplayData& data, jobjectArray types) {
    data.dragTypes.clear();
    jsize count = types ? env->GetArrayLength(types) : 0;
    for (jsize i = 0; i < count; ++i) {
        auto name = static_cast<jstring>(env->GetObjectArrayElement(types, i));
        data.dragTypes.push_back(internAtom(data.connection, toUtf8(env, name)));
        env->DeleteLocalRef(name);
    }
    xcb_change_property(data.connection, XCB_PROP_MODE_REPLACE, data.hiddenWindow, data.atoms.XdndTypeList, XCB_ATOM_ATOM, 32,
                        uint32_t(data.dragTypes.size()), data.dragTypes.data());
    xcb_set_selection_owner(data.connection, data.hiddenWindow, data.atoms.XdndSelection, XCB_CURRENT_TIME);
    xcb_flush(data.connection);
    data.dragging = true;
    data.dragTargetAccepts = false;
    data.dropSent = false;
    data.dragTargetWindow = 0;
    if (data.dragTargetHandle)
        env->DeleteGlobalRef(data.dragTargetHandle);
    data.dragTargetHandle = nullptr;
}

// Reports whether the window under the drag accepts it. A foreign drag has a source window, which
// gets XdndStatus; source 0 means our own drag, where the flag and the cursor are set directly, as
// the XdndStatus branch of `handleDragMessage` does for other clients.
void updateDropAction(DisplayData& data, xcb_window_t target, xcb_window_t source, int action) {
    if (source != 0) {
        sendClientMessage(data, source, data.atoms.XdndStatus, target, action != 0 ? 1 : 0, 0, 0, actionAtom(data, action));
        return;
    }
    data.dragTargetAccepts = action != 0;
    xcb_cursor_t cursor = action == 2 ? data.dragCursors[1]
                          : action == 4 ? data.dragCursors[3]
                          : (action == 1 || action == 3) ? data.dragCursors[2]
                                                         : data.dragCursors[0];
    setDragCursor(data, cursor);
}

// Reports that a window of ours has finished with a drop. For our own drag it posts a message to
// the hidden window, so that `endDrag` runs in the event loop with that thread's JNIEnv. For a
// foreign drag the source gets XdndFinished.
void droppedInternally(DisplayData& data, xcb_window_t target, xcb_window_t source, int action) {
    if (data.dragging)
        sendClientMessage(data, data.hiddenWindow, data.atoms.INTERNAL_DROP_FINISHED, 0, 0, 0, 0, 0);
    else
        sendClientMessage(data, source, data.atoms.XdndFinished, target, 1, actionAtom(data, action), 0, 0);
}

// The positions are fixed: `handleDragMessage` and `updateDropAction` expect none, copy, move and
// link at 0 to 3. They differ from the action codes, where move is 3 and link 4.
void setDragAndDropCursors(DisplayData& data, int none, int copy, int move, int link) {
    data.dragCursors[0] = cursorForStyle(data, none);
    data.dragCursors[1] = cursorForStyle(data, copy);
    data.dragCursors[2] = cursorForStyle(data, move);
    data.dragCursors[3] = cursorForStyle(data, link);
}

} // namespace quenda_jni::x11
