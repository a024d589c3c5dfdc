// The Java classes, methods and fields that x11windowing calls back, resolved once by
// X11WindowingSystem.init and kept for the life of the process in globals with C linkage (named after
// what they hold). Resolution fails hard: a missing item ends the process with status 1.
#pragma once

#include <jni.h>

// Keeps a symbol visible outside the shared library even when the build hides symbols by default.
// The attribute stands on the declarations below, and the definitions in X11JavaBindings.cpp take
// it over because that file includes this header first. Together with C linkage, the name of a
// global is also its plain linker symbol, so renaming an entry in one of the lists changes what
// the library exports.
#define QUENDA_X11_EXPORT __attribute__((visibility("default")))

// The items in the order in which they are resolved: X(global, class path, kind, member, signature).
#define QUENDA_X11_JAVA_CLASSES(X)                                                                            \
    X(class_java_lang_String, "java/lang/String")                                                             \
    X(class_java_io_OutputStream, "java/io/OutputStream")                                                     \
    X(class_Display, "quenda/windowing_system/Display")                                                       \
    X(class_X11Display, "quenda/x11_windowing_system/X11Display")                                             \
    X(class_X11WindowHandle, "quenda/x11_windowing_system/X11WindowHandle")                                   \
    X(class_X11Pixmap, "quenda/x11_windowing_system/X11Pixmap")                                               \
    X(class_X11TopLevelWindowHandle, "quenda/x11_windowing_system/X11TopLevelWindowHandle")                   \
    X(class_CairoGraphicsOutput, "quenda/graphics/cairo/CairoGraphicsOutput")                                 \
    X(class_CouldNotOpenDisplayException, "quenda/windowing_system/CouldNotOpenDisplayException")

// X(global, class global, name, signature)
#define QUENDA_X11_JAVA_METHODS(X)                                                                            \
    X(method_OutputStream_write, class_java_io_OutputStream, "write", "(I)V")                                 \
    X(method_OutputStream_close, class_java_io_OutputStream, "close", "()V")                                  \
    X(method_Display_beginScreenEditing, class_Display, "beginScreenEditing", "()V")                          \
    X(method_Display_addScreen, class_Display, "addScreen", "(ZIIII)V")                                       \
    X(method_Display_endScreenEditing, class_Display, "endScreenEditing", "()V")                              \
    X(method_X11Display_getTopLevelWindowHandle, class_X11Display, "getTopLevelWindowHandle",                 \
      "(I)Lquenda/x11_windowing_system/X11TopLevelWindowHandle;")                                             \
    X(method_X11Display_getClipboardDataForNativeDataType, class_X11Display, "getClipboardDataForNativeDataType", \
      "(Ljava/lang/String;Z)[B")                                                                              \
    X(method_X11Display_getNativeDataTypesOnClipboard, class_X11Display, "getNativeDataTypesOnClipboard",     \
      "(Z)[Ljava/lang/String;")                                                                               \
    X(method_X11Display_updateClipboardContents, class_X11Display, "updateClipboardContents",                 \
      "([Ljava/lang/String;)V")                                                                               \
    X(method_X11Display_clearClipboard, class_X11Display, "clearClipboard", "()V")                            \
    X(method_X11Display_stopDragAndDrop, class_X11Display, "stopDragAndDrop", "()V")                          \
    X(method_X11Display_droppedExternally, class_X11Display, "droppedExternally", "(I)V")                     \
    X(method_X11Display_dragAndDropCancelled, class_X11Display, "dragAndDropCancelled", "()V")                \
    X(method_X11Display_handleTextTyped, class_X11Display, "handleTextTyped", "(Ljava/lang/String;)V")        \
    X(method_X11WindowHandle_handleWindowShownEvent, class_X11WindowHandle, "handleWindowShownEvent", "()V")  \
    X(method_X11WindowHandle_handleWindowHiddenEvent, class_X11WindowHandle, "handleWindowHiddenEvent", "()V") \
    X(method_X11TopLevelWindowHandle_handleExposedEvent, class_X11TopLevelWindowHandle, "handleExposedEvent", "(IIII)V") \
    X(method_X11TopLevelWindowHandle_handleMouseButtonPressedEvent, class_X11TopLevelWindowHandle,           \
      "handleMouseButtonPressedEvent", "(JIZIIIIIII)V")                                                       \
    X(method_X11TopLevelWindowHandle_handleMouseButtonReleasedEvent, class_X11TopLevelWindowHandle,          \
      "handleMouseButtonReleasedEvent", "(JIZIIIIIII)V")                                                      \
    X(method_X11TopLevelWindowHandle_handleMouseMovedEvent, class_X11TopLevelWindowHandle,                   \
      "handleMouseMovedEvent", "(JIZIIIII)V")                                                                 \
    X(method_X11TopLevelWindowHandle_handleMouseEnterEvent, class_X11TopLevelWindowHandle,                   \
      "handleMouseEnterEvent", "(JIZIIIII)V")                                                                 \
    X(method_X11TopLevelWindowHandle_handleMouseExitEvent, class_X11TopLevelWindowHandle,                    \
      "handleMouseExitEvent", "(JIZIIIII)V")                                                                  \
    X(method_X11TopLevelWindowHandle_handleMouseWheelEvent, class_X11TopLevelWindowHandle,                   \
      "handleMouseWheelEvent", "(JIZIIIIII)V")                                                                \
    X(method_X11TopLevelWindowHandle_handleKeyPressedEvent, class_X11TopLevelWindowHandle,                   \
      "handleKeyPressedEvent", "(JIZIIIIZ)V")                                                                 \
    X(method_X11TopLevelWindowHandle_handleKeyReleasedEvent, class_X11TopLevelWindowHandle,                  \
      "handleKeyReleasedEvent", "(JIZIIII)V")                                                                 \
    X(method_X11TopLevelWindowHandle_handleWindowMovedEvent, class_X11TopLevelWindowHandle,                  \
      "handleWindowMovedEvent", "(II)V")                                                                      \
    X(method_X11TopLevelWindowHandle_handleWindowResizedEvent, class_X11TopLevelWindowHandle,                \
      "handleWindowResizedEvent", "(II)V")                                                                    \
    X(method_X11TopLevelWindowHandle_handleInternalDragEnterEvent, class_X11TopLevelWindowHandle,            \
      "handleInternalDragEnterEvent", "(JIZIII)V")                                                            \
    X(method_X11TopLevelWindowHandle_handleInternalDragOverEvent, class_X11TopLevelWindowHandle,             \
      "handleInternalDragOverEvent", "(JIZIIII)V")                                                            \
    X(method_X11TopLevelWindowHandle_handleInternalDragExitEvent, class_X11TopLevelWindowHandle,             \
      "handleInternalDragExitEvent", "()V")                                                                   \
    X(method_X11TopLevelWindowHandle_handleInternalDropEvent, class_X11TopLevelWindowHandle,                 \
      "handleInternalDropEvent", "(JIZIIII)V")                                                                \
    X(method_X11TopLevelWindowHandle_handleExternalDragEnterEvent, class_X11TopLevelWindowHandle,            \
      "handleExternalDragEnterEvent", "([Ljava/lang/String;)V")                                               \
    X(method_X11TopLevelWindowHandle_handleExternalDragOverEvent, class_X11TopLevelWindowHandle,             \
      "handleExternalDragOverEvent", "(JIIII)V")                                                              \
    X(method_X11TopLevelWindowHandle_handleExternalDragExitEvent, class_X11TopLevelWindowHandle,             \
      "handleExternalDragExitEvent", "()V")                                                                   \
    X(method_X11TopLevelWindowHandle_handleExternalDropEvent, class_X11TopLevelWindowHandle,                 \
      "handleExternalDropEvent", "(I)V")                                                                      \
    X(method_X11TopLevelWindowHandle_handleWindowActivatedEvent, class_X11TopLevelWindowHandle,              \
      "handleWindowActivatedEvent", "()V")                                                                    \
    X(method_X11TopLevelWindowHandle_handleWindowDeactivatedEvent, class_X11TopLevelWindowHandle,            \
      "handleWindowDeactivatedEvent", "()V")                                                                  \
    X(method_X11TopLevelWindowHandle_handleWindowCloseRequestEvent, class_X11TopLevelWindowHandle,           \
      "handleWindowCloseRequestEvent", "()V")                                                                 \
    X(method_X11TopLevelWindowHandle_handleWindowMinimizedEvent, class_X11TopLevelWindowHandle,              \
      "handleWindowMinimizedEvent", "()V")                                                                    \
    X(method_X11TopLevelWindowHandle_handleWindowMaximizedEvent, class_X11TopLevelWindowHandle,              \
      "handleWindowMaximizedEvent", "()V")                                                                    \
    X(method_X11TopLevelWindowHandle_handleWindowMadeFullscreenEvent, class_X11TopLevelWindowHandle,         \
      "handleWindowMadeFullscreenEvent", "()V")                                                               \
    X(method_X11TopLevelWindowHandle_handleWindowInNormalStateEvent, class_X11TopLevelWindowHandle,          \
      "handleWindowInNormalStateEvent", "()V")                                                                \
    X(method_X11TopLevelWindowHandle_handleTouchPressedEvent, class_X11TopLevelWindowHandle,                 \
      "handleTouchPressedEvent", "(JIZIDDDD)V")                                                               \
    X(method_X11TopLevelWindowHandle_handleTouchUpdateEvent, class_X11TopLevelWindowHandle,                  \
      "handleTouchUpdateEvent", "(JIZIDDDD)V")                                                                \
    X(method_X11TopLevelWindowHandle_handleTouchReleasedEvent, class_X11TopLevelWindowHandle,                \
      "handleTouchReleasedEvent", "(JIZIDDDD)V")

extern "C" {
// Turns a class entry into a declaration and ignores the path. For example X(class_Display,
// "quenda/windowing_system/Display") becomes an extern jclass named class_Display. The path
// matters only in the lookup table of X11JavaBindings.cpp, where FindClass needs it with slashes
// and without a leading L or trailing semicolon.
#define QUENDA_X11_DECLARE_CLASS(global, path) extern QUENDA_X11_EXPORT jclass global;
// Uses only the first of the four entry parts; owner, name and signature serve the lookup. The
// signature is also the contract for whoever calls through the id, as JNI's variadic call
// functions do not check arguments: "(ZIIII)V" of method_Display_addScreen means one boolean, four
// ints and no result. In the touch entries, "(JIZIDDDD)V" means a long, an int, a boolean, an int
// and four doubles, so passing an int where a D stands would corrupt the values read.
#define QUENDA_X11_DECLARE_METHOD(global, owner, name, signature) extern QUENDA_X11_EXPORT jmethodID global;
// The lists are the single source for declarations, definitions and lookup tables, so a new class
// or method needs just one new line in its list. The owner named in a method entry must itself be
// in the class list: the lookup table takes its address, and the method is resolved while that
// class is being visited. The helper macros are undefined after use, but the lists stay defined
// because X11JavaBindings.cpp expands each of them again with macros of its own.
QUENDA_X11_JAVA_CLASSES(QUENDA_X11_DECLARE_CLASS)
QUENDA_X11_JAVA_METHODS(QUENDA_X11_DECLARE_METHOD)
#undef QUENDA_X11_DECLARE_CLASS
#undef QUENDA_X11_DECLARE_METHOD
extern QUENDA_X11_EXPORT jfieldID field_X11WindowHandle_mWindowId;
// The two field ids stand outside the lists, which cover classes and methods only. Both are looked
// up with signature "I", so they name int instance fields and are to be used with GetIntField or
// SetIntField on an object of the named class or a subclass. Another field needs its declaration
// here, a definition in X11JavaBindings.cpp and a resolveField call there, placed after its class
// has been set.
extern QUENDA_X11_EXPORT jfieldID field_X11Pixmap_mPixmapId;
// Kept apart from the method list because it is looked up after all the classes, with a message of
// its own. It is the constructor that takes two Java strings, so it goes with NewObject,
// class_CouldNotOpenDisplayException and two jstring arguments in that order. As with every Java
// constructor, its JNI name is "<init>" and its return type is void.
extern QUENDA_X11_EXPORT jmethodID constructor_CouldNotOpenDisplayException;
}

namespace quenda_jni::x11 {

// Resolves every item above; prints what is missing and ends the process with status 1.
void resolveJavaBindings(JNIEnv* env);

// Prints and clears a pending Java exception (a callback that threw).
inline void describePendingException(JNIEnv* env) {
    // Most JNI functions must not be called while an exception is pending, so this belongs
    // directly after a call into Java and before the next JNI call. ExceptionDescribe prints the
    // stack trace and clears the exception as a side effect, which is why no ExceptionClear
    // follows. With nothing pending it does nothing. The native caller carries on afterwards and
    // cannot tell from here that the callback threw; the result of a call that threw must not be
    // used.
    if (env->ExceptionCheck())
        env->ExceptionDescribe();
}

} // namespace quenda_jni::x11
