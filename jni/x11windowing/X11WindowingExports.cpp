// The JNI exports of x11windowing: argument conversion only. Every export that takes a display checks
// that it is open (0 and the address of a display whose loop has ended do nothing), and no C++ exception
// leaves into the JVM.
#include "jni/common/JniSupport.h"
#include "jni/x11windowing/DisplayData.h"
#include "jni/x11windowing/X11Clipboard.h"
#include "jni/x11windowing/X11JavaBindings.h"
#include "jni/x11windowing/X11Surfaces.h"

#include <cairo-xcb.h>
#include "jni/x11windowing/X11Windows.h"

#include <cstdio>
#include <sys/ipc.h>
#include <sys/shm.h>

using namespace quenda_jni::x11;
using quenda_jni::callGuarded;
using quenda_jni::fromHandle;
using quenda_jni::toHandle;
using quenda_jni::toUtf8;

namespace {

// Runs `body` with the open display behind `handle`; `failure` when it is not open or the body threw.
template <typename Result, typename Body>
Result withDisplay(JNIEnv* env, jlong handle, Result failure, Body&& body) {
    // Lives until the body has returned, so the access covers the whole use of the DisplayData and
    // not just the lookup.
    DisplayAccess access(handle);
    if (!access)
        return failure;
    // Result is deduced from the failure value, so callers must give it the exact return type. For
    // a pointer handle that means jlong{0}: a plain 0 would make Result an int and cut a 64-bit
    // address to 32 bits.
    return callGuarded(env, failure, [&] { return body(*access.get()); });
}

template <typename Body>
void withDisplay(JNIEnv* env, jlong handle, Body&& body) {
    // The form without a result passes 0 as failure value and returns a dummy 0, so both forms
    // share one check and one exception guard. The number of arguments selects the overload.
    withDisplay(env, handle, 0, [&](DisplayData& data) {
        body(data);
        return 0;
    });
}

xcb_window_t toWindow(jint id) {
    // Java has no unsigned int, so X ids travel as jint; the cast keeps all 32 bits.
    return static_cast<xcb_window_t>(id);
}

} // namespace

// JNI writes an underscore inside a Java name as _1, hence x11_1windowing_1system for the package
// x11_windowing_system. X11_EXPORT(void, X11Display, flush) gives
// Java_quenda_x11_1windowing_1system_X11Display_flush. The class and method must match the Java
// declaration exactly, or the JVM throws UnsatisfiedLinkError at the first call.
#define X11_EXPORT(result, javaClass, method)                                                                 \
    extern "C" JNIEXPORT result JNICALL Java_quenda_x11_1windowing_1system_##javaClass##_##method

X11_EXPORT(void, X11WindowingSystem, init)(JNIEnv* env, jclass) {
    // Must come before the other exports that call back into Java, as it fills the globals they
    // use. FindClass called from here also searches with the class loader of the Java class that
    // declares init, so the library's own classes are found.
    resolveJavaBindings(env);
}

X11_EXPORT(jlong, X11Display, openDisplay)(JNIEnv* env, jobject self, jstring displayName, jstring windowClassName) {
    // There is no display to look up yet, so callGuarded is used directly. A result of 0 tells
    // Java that no display was opened.
    return callGuarded(env, jlong{0}, [&] { return toHandle(openDisplay(env, self, displayName, windowClassName)); });
}

X11_EXPORT(void, X11Display, processEvents)(JNIEnv* env, jobject self, jlong handle) {
    DisplayData* data = nullptr;
    {
        // The access ends with this block, before processEvents starts, unlike in withDisplay,
        // where it is held throughout the call.
        DisplayAccess access(handle);
        data = access.get();
    }
    // Only a non-zero handle without an open display is refused. Handle 0 goes on to processEvents
    // with a null data pointer.
    if (!data && handle != 0) {
        std::fputs("X11Display.processEvents() called for a display that is closed\n", stderr);
        return;
    }
    callGuarded(env, [&] { processEvents(env, self, data); });
}

X11_EXPORT(void, X11Display, stopEventLoopThread)(JNIEnv* env, jobject, jlong handle) {
    withDisplay(env, handle, [](DisplayData& data) { stopEventLoopThread(data); });
}

X11_EXPORT(void, X11Display, flush)(JNIEnv* env, jobject, jlong handle) {
    // XCB collects requests in an output buffer. Unchecked ones, such as a copyArea that does not
    // wait for errors, may stay there until a flush or a call that waits for the server.
    withDisplay(env, handle, [](DisplayData& data) { xcb_flush(data.connection); });
}

X11_EXPORT(jlong, X11Display, getDisplayPtr)(JNIEnv* env, jobject, jlong handle) {
    // Hands out the address of the Xlib Display held in DisplayData; no copy is made, so it must
    // not be used once the display is closed.
    return withDisplay(env, handle, jlong{0}, [](DisplayData& data) { return toHandle(data.xlibDisplay); });
}

X11_EXPORT(void, X11Display, registerMouseCursorStyle)(JNIEnv* env, jobject, jlong handle, jint style, jstring path,
                                                        jint hotSpotX, jint hotSpotY) {
    // toUtf8 is called inside the body, so a failing conversion falls under the exception guard,
    // and nothing is converted for a closed display.
    withDisplay(env, handle,
                [&](DisplayData& data) { registerMouseCursorStyle(data, style, toUtf8(env, path), hotSpotX, hotSpotY); });
}

X11_EXPORT(void, X11Display, setWantsTextInput)(JNIEnv* env, jobject, jlong handle, jboolean wants) {
    withDisplay(env, handle, [&](DisplayData& data) { data.wantsTextInput = wants == JNI_TRUE; });
}

X11_EXPORT(void, X11Display, dataAddedToClipboard)(JNIEnv* env, jobject, jlong handle) {
    withDisplay(env, handle, [](DisplayData& data) { dataAddedToClipboard(data); });
}

X11_EXPORT(void, X11Display, readClipboardData)(JNIEnv* env, jobject, jlong handle, jstring type, jboolean fromDragAndDrop,
                                                 jobject stream) {
    // The stream is passed on as a Java object; the local references type and stream are valid
    // only until this native call returns.
    withDisplay(env, handle, [&](DisplayData& data) { readClipboardData(env, data, type, fromDragAndDrop == JNI_TRUE, stream); });
}

X11_EXPORT(void, X11Display, startDragAndDrop)(JNIEnv* env, jobject, jlong handle, jint, jobjectArray types) {
    withDisplay(env, handle, [&](DisplayData& data) { startDragAndDrop(env, data, types); });
}

X11_EXPORT(void, X11Display, updateDropAction)(JNIEnv* env, jobject, jlong handle, jint target, jint source, jint action) {
    // Target comes before source here and in droppedInternally. Both are plain ints, so the
    // compiler would not notice a swap.
    withDisplay(env, handle, [&](DisplayData& data) { updateDropAction(data, toWindow(target), toWindow(source), action); });
}

X11_EXPORT(void, X11Display, droppedInternally)(JNIEnv* env, jobject, jlong handle, jint target, jint source, jint action) {
    withDisplay(env, handle, [&](DisplayData& data) { droppedInternally(data, toWindow(target), toWindow(source), action); });
}

X11_EXPORT(void, X11Display, setDragAndDropCursors)(JNIEnv* env, jobject, jlong handle, jint none, jint copy, jint move,
                                                     jint link) {
    withDisplay(env, handle, [&](DisplayData& data) { setDragAndDropCursors(data, none, copy, move, link); });
}

X11_EXPORT(jint, X11Display, createGC)(JNIEnv* env, jobject, jlong handle, jint drawable) {
    // 0 stands for a closed display, an exception or a server that refused the request, so Java
    // has one value to test.
    return withDisplay(env, handle, jint{0}, [&](DisplayData& data) { return jint(createGC(data, uint32_t(drawable))); });
}

X11_EXPORT(void, X11Display, freeGC)(JNIEnv* env, jobject, jlong handle, jint gc) {
    // The request is unchecked, so an unknown id shows up only as a later error event. The id must
    // not be used for drawing afterwards.
    withDisplay(env, handle, [&](DisplayData& data) { xcb_free_gc(data.connection, uint32_t(gc)); });
}

X11_EXPORT(jboolean, X11Display, initOpenGL)(JNIEnv* env, jobject, jlong handle) {
    // False covers a closed display as well as a failed setup. Windows that are to be drawn with
    // OpenGL must be created after this has returned true, because the create exports look at
    // openGLReady.
    return withDisplay(env, handle, jboolean{JNI_FALSE}, [](DisplayData& data) { return jboolean(initOpenGL(data)); });
}

X11_EXPORT(jlong, X11Display, createGLXContext)(JNIEnv* env, jobject, jlong handle) {
    return withDisplay(env, handle, jlong{0}, [](DisplayData& data) {
        // Without a successful initOpenGL there is no framebuffer config to create the context
        // from, so the result is 0 and GLX is not called.
        return data.openGLReady ? toHandle(createGLXContext(data)) : jlong{0};
    });
}

X11_EXPORT(jint, X11TitledWindowHandle, create)(JNIEnv* env, jobject, jlong handle, jobject owner, jint x, jint y, jint width,
                                                 jint height, jboolean openGL, jboolean undecorated) {
    return withDisplay(env, handle, jint{0}, [&](DisplayData& data) {
        // A request for OpenGL on a display where it is not set up gives an ordinary window and no
        // failure. The caller must therefore keep the result of initOpenGL if it needs to know
        // which kind it got.
        return jint(createTitledWindow(env, data, owner, x, y, width, height, openGL && data.openGLReady, undecorated));
    });
}

X11_EXPORT(jint, X11PopupWindowHandle, create)(JNIEnv* env, jobject, jlong handle, jint x, jint y, jint width, jint height,
                                                jboolean openGL) {
    return withDisplay(env, handle, jint{0}, [&](DisplayData& data) {
        // Same fallback as for titled windows: OpenGL counts only when the display is ready for
        // it.
        return jint(createPopupWindow(data, x, y, width, height, openGL && data.openGLReady));
    });
}

X11_EXPORT(void, X11WindowHandle, move)(JNIEnv* env, jobject, jlong handle, jint window, jint x, jint y) {
    withDisplay(env, handle, [&](DisplayData& data) { moveWindow(data, toWindow(window), x, y); });
}

X11_EXPORT(void, X11WindowHandle, resize)(JNIEnv* env, jobject, jlong handle, jint window, jint width, jint height) {
    withDisplay(env, handle, [&](DisplayData& data) { resizeWindow(data, toWindow(window), width, height); });
}

X11_EXPORT(void, X11WindowHandle, show)(JNIEnv* env, jobject, jlong handle, jint window) {
    withDisplay(env, handle, [&](DisplayData& data) { showWindow(data, toWindow(window)); });
}

X11_EXPORT(void, X11WindowHandle, hide)(JNIEnv* env, jobject, jlong handle, jint window) {
    withDisplay(env, handle, [&](DisplayData& data) { hideWindow(data, toWindow(window)); });
}

X11_EXPORT(void, X11WindowHandle, dispose)(JNIEnv* env, jobject, jlong handle, jint window) {
    withDisplay(env, handle, [&](DisplayData& data) { disposeWindow(data, toWindow(window)); });
}

X11_EXPORT(void, X11WindowHandle, moveMouseCursorTo)(JNIEnv* env, jobject, jlong handle, jint window, jint x, jint y) {
    withDisplay(env, handle, [&](DisplayData& data) { moveMouseCursorTo(data, toWindow(window), x, y); });
}

X11_EXPORT(void, X11WindowHandle, setMouseCursorStyle)(JNIEnv* env, jobject, jlong handle, jint window, jint style) {
    withDisplay(env, handle, [&](DisplayData& data) { setMouseCursorStyle(data, toWindow(window), style); });
}

X11_EXPORT(void, X11TitledWindowHandle, bringToFront)(JNIEnv* env, jobject, jlong handle, jint window) {
    withDisplay(env, handle, [&](DisplayData& data) { bringWindowToFront(data, toWindow(window)); });
}

X11_EXPORT(void, X11TitledWindowHandle, activate)(JNIEnv* env, jobject, jlong handle, jint window) {
    withDisplay(env, handle, [&](DisplayData& data) { activateWindow(data, toWindow(window)); });
}

X11_EXPORT(void, X11TitledWindowHandle, changeTitle)(JNIEnv* env, jobject, jlong handle, jint window, jstring title) {
    withDisplay(env, handle, [&](DisplayData& data) { changeWindowTitle(data, toWindow(window), toUtf8(env, title)); });
}

X11_EXPORT(void, X11TitledWindowHandle, setSizeHints)(JNIEnv* env, jobject, jlong handle, jint window, jint minWidth,
                                                       jint minHeight, jint maxWidth, jint maxHeight) {
    withDisplay(env, handle, [&](DisplayData& data) {
        // All four limits are plain ints, so their order, minimum width and height and then
        // maximum width and height, is not checked by the compiler.
        setWindowSizeHints(data, toWindow(window), minWidth, minHeight, maxWidth, maxHeight);
    });
}

X11_EXPORT(void, X11TitledWindowHandle, setState)(JNIEnv* env, jobject, jlong handle, jint window, jint previousState,
                                                   jint newState) {
    // Java supplies the state being left as well as the new one; both are passed on unchanged.
    withDisplay(env, handle, [&](DisplayData& data) { setWindowState(data, toWindow(window), previousState, newState); });
}

X11_EXPORT(void, X11TitledWindowHandle, startWindowManagerWindowMove)(JNIEnv* env, jobject, jlong handle, jint window,
                                                                       jint button, jint rootX, jint rootY) {
    // Move and resize share startWindowManagerMoveResize. Here the constant 8 takes the place of
    // the direction that the resize export below gets from Java.
    withDisplay(env, handle,
                [&](DisplayData& data) { startWindowManagerMoveResize(data, toWindow(window), button, rootX, rootY, 8); });
}

X11_EXPORT(void, X11TitledWindowHandle, startWindowManagerWindowResize)(JNIEnv* env, jobject, jlong handle, jint window,
                                                                         jint button, jint rootX, jint rootY, jint direction) {
    withDisplay(env, handle, [&](DisplayData& data) {
        startWindowManagerMoveResize(data, toWindow(window), button, rootX, rootY, direction);
    });
}

X11_EXPORT(jint, X11Pixmap, create)(JNIEnv* env, jobject, jlong handle, jint width, jint height) {
    // A non-zero id does not prove that the pixmap exists: createPixmap does not wait, so a
    // refusal by the server arrives later as an error event.
    return withDisplay(env, handle, jint{0}, [&](DisplayData& data) { return jint(createPixmap(data, width, height)); });
}

X11_EXPORT(void, X11Pixmap, dispose)(JNIEnv* env, jobject, jlong handle, jint pixmap) {
    // The id is gone at once, but the server keeps the storage while something else still refers
    // to the pixmap.
    withDisplay(env, handle, [&](DisplayData& data) { xcb_free_pixmap(data.connection, uint32_t(pixmap)); });
}

X11_EXPORT(jint, X11PixmapDoubleBuffer, copyArea)(JNIEnv* env, jobject, jlong handle, jint source, jint destination, jint gc,
                                                   jint sourceX, jint sourceY, jint destinationX, jint destinationY, jint width,
                                                   jint height, jboolean waitForErrors) {
    return withDisplay(env, handle, jint{0}, [&](DisplayData& data) {
        // With waitForErrors, 0 means success and 1 a server error; without it the value is the
        // request's sequence number. A closed display also gives 0.
        return jint(copyArea(data, uint32_t(source), uint32_t(destination), uint32_t(gc), sourceX, sourceY, destinationX,
                             destinationY, width, height, waitForErrors == JNI_TRUE));
    });
}

X11_EXPORT(jint, X11ImageDoubleBuffer, putImage)(JNIEnv* env, jobject, jlong handle, jint drawable, jint gc, jint x, jint y,
                                                  jint width, jint height, jint length, jlong address, jboolean waitForErrors) {
    return withDisplay(env, handle, jint{0}, [&](DisplayData& data) {
        // The address is native memory, not a Java array, and must stay readable for length bytes
        // during the call. Neither the address nor the length is checked here against the image
        // size.
        return jint(putImage(data, uint32_t(drawable), uint32_t(gc), x, y, width, height, uint32_t(length),
                             fromHandle<uint8_t const>(address), waitForErrors == JNI_TRUE));
    });
}

X11_EXPORT(jint, X11ImageDoubleBuffer, putSharedMemoryImage)(JNIEnv* env, jobject, jlong handle, jint drawable, jint gc,
                                                              jint totalWidth, jint totalHeight, jint sourceX, jint sourceY,
                                                              jint sourceWidth, jint sourceHeight, jint destinationX,
                                                              jint destinationY, jint segment, jboolean waitForErrors) {
    return withDisplay(env, handle, jint{0}, [&](DisplayData& data) {
        // The segment is the id returned by attachSharedMemoryToDisplay, not the one from
        // getSharedMemory. The total size describes the whole image in the segment, the source
        // rectangle the part of it to draw.
        return jint(putSharedMemoryImage(data, uint32_t(drawable), uint32_t(gc), totalWidth, totalHeight, sourceX, sourceY,
                                         sourceWidth, sourceHeight, destinationX, destinationY, uint32_t(segment),
                                         waitForErrors == JNI_TRUE));
    });
}

X11_EXPORT(jint, X11ImageDoubleBuffer, attachSharedMemoryToDisplay)(JNIEnv* env, jobject, jlong handle, jint sharedMemoryId) {
    // Takes the system's shared memory id and returns a separate X id for the server's own
    // attachment. 0 means that it failed, for instance because the server runs on another machine,
    // and the caller then has to put images another way.
    return withDisplay(env, handle, jint{0},
                       [&](DisplayData& data) { return jint(attachSharedMemoryToDisplay(data, sharedMemoryId)); });
}

X11_EXPORT(void, X11ImageDoubleBuffer, detachSharedMemoryFromDisplay)(JNIEnv* env, jobject, jlong handle, jint segment) {
    // Ends only the server's attachment. The mapping in this process stays until
    // detachSharedMemory.
    withDisplay(env, handle, [&](DisplayData& data) { detachSharedMemoryFromDisplay(data, uint32_t(segment)); });
}

// The segments are private and readable and writable by their owner only.
X11_EXPORT(jint, X11ImageDoubleBuffer, getSharedMemory)(JNIEnv*, jclass, jint size) {
    // IPC_PRIVATE makes a new segment on each call, and -1 reports failure. The segment outlives
    // the process unless removed, so the order is to create it, attach it here and to the display,
    // and then call removeSharedMemory.
    return shmget(IPC_PRIVATE, size_t(size), IPC_CREAT | 0600);
}

X11_EXPORT(jlong, X11ImageDoubleBuffer, attachSharedMemory)(JNIEnv*, jclass, jint id) {
    void* address = shmat(id, nullptr, 0);
    // shmat reports failure as address -1 and not as null, so Java has to compare with -1. The
    // null argument lets the system choose the address.
    return address == reinterpret_cast<void*>(-1) ? jlong{-1} : toHandle(address);
}

X11_EXPORT(jint, X11ImageDoubleBuffer, detachSharedMemory)(JNIEnv*, jclass, jlong address) {
    // Needs exactly the address that attachSharedMemory returned. The result is 0 on success and
    // -1 on failure.
    return shmdt(fromHandle<void>(address));
}

X11_EXPORT(jint, X11ImageDoubleBuffer, removeSharedMemory)(JNIEnv*, jclass, jint id) {
    // Only marks the segment for removal: the memory goes away when the last attachment ends.
    // Calling this once both sides are attached keeps it from being left behind if the process
    // dies.
    return shmctl(id, IPC_RMID, nullptr);
}

X11_EXPORT(jlong, X11CairoSurface, create)(JNIEnv* env, jobject, jlong handle, jint drawable, jint width, jint height) {
    return withDisplay(env, handle, jlong{0}, [&](DisplayData& data) {
        cairo_surface_t* surface = createCairoSurface(data, uint32_t(drawable), width, height);
        // cairo never returns a null surface on failure but one in an error state, so the status
        // has to be asked. The exception is only made pending here and is raised in Java when the
        // export returns.
        cairo_status_t status = cairo_surface_status(surface);
        if (status != CAIRO_STATUS_SUCCESS)
            quenda_jni::throwJava(env, "quenda/graphics/cairo/CairoException", cairo_status_to_string(status));
        return toHandle(surface);
    });
}

X11_EXPORT(void, X11CairoSurface, setSize)(JNIEnv*, jobject, jlong surface, jint width, jint height) {
    // cairo cannot learn by itself that a window has been resized, and drawing would stay clipped
    // to the old size. It works on the surface alone, so no display handle is needed, and 0 is
    // ignored.
    if (surface != 0)
        cairo_xcb_surface_set_size(fromHandle<cairo_surface_t>(surface), width, height);
}

X11_EXPORT(jint, X11TopLevelWindowHandle, createGLXWindow)(JNIEnv* env, jobject, jlong handle, jint window) {
    return withDisplay(env, handle, jint{0}, [&](DisplayData& data) {
        // Needs the framebuffer config from initOpenGL, and the window's visual must fit that
        // config. The GLX id is a separate one from the window's and has to be kept for
        // destroyGLXWindow.
        return data.openGLReady ? jint(createGLXWindow(data, toWindow(window))) : jint{0};
    });
}

X11_EXPORT(void, X11TopLevelWindowHandle, destroyGLXWindow)(JNIEnv* env, jobject, jlong handle, jint window) {
    // GLXWindow is an unsigned long, 64 bits wide on 64-bit Linux. Going through uint32_t stops a
    // negative jint from being sign-extended: -1 becomes 0xFFFFFFFF and not 0xFFFFFFFFFFFFFFFF.
    withDisplay(env, handle, [&](DisplayData& data) { destroyGLXWindow(data, GLXWindow(uint32_t(window))); });
}
