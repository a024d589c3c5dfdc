/*
 * Fills the JNI globals from the two item lists in the header, which are expanded here once into
 * definitions and once into lookup tables. resolveJavaBindings walks the classes in list order and
 * looks up each one's fields and methods right after it, so the first missing item is reported
 * before anything later is tried. It has to run before native code uses a global, since until then
 * they are all null.
 */
#include "jni/x11windowing/X11JavaBindings.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#define QUENDA_X11_DEFINE_CLASS(global, path) jclass global = nullptr;
#define QUENDA_X11_DEFINE_METHOD(global, owner, name, signature) jmethodID global = nullptr;
QUENDA_X11_JAVA_CLASSES(QUENDA_X11_DEFINE_CLASS)
QUENDA_X11_JAVA_METHODS(QUENDA_X11_DEFINE_METHOD)
#undef QUENDA_X11_DEFINE_CLASS
#undef QUENDA_X11_DEFINE_METHOD
jfieldID field_X11WindowHandle_mWindowId = nullptr;
jfieldID field_X11Pixmap_mPixmapId = nullptr;
jmethodID constructor_CouldNotOpenDisplayException = nullptr;
}

namespace quenda_jni::x11 {
namespace {

struct ClassItem {
    jclass* global;
    char const* path;
};
struct MethodItem {
    jmethodID* global;
    // Address of the owner's global rather than its value, because that class is still null when
    // the table is built.
    jclass* owner;
    char const* name;
    char const* signature;
};

[[noreturn]] void missing(JNIEnv* env) {
    // A failed JNI lookup leaves an exception pending; its stack trace is printed before the
    // process ends.
    if (env->ExceptionCheck())
        env->ExceptionDescribe();
    std::exit(1);
}

void resolveField(JNIEnv* env, jclass owner, jfieldID* field, char const* name) {
    *field = env->GetFieldID(owner, name, "I");
    if (!*field) {
        std::fprintf(stderr, "Could not find field %s with signature %s\n", name, "I");
        missing(env);
    }
}

} // namespace

void resolveJavaBindings(JNIEnv* env) {
    static ClassItem const classes[] = {
#define QUENDA_X11_CLASS_ITEM(global, path) {&global, path},
        QUENDA_X11_JAVA_CLASSES(QUENDA_X11_CLASS_ITEM)
#undef QUENDA_X11_CLASS_ITEM
    };
    static MethodItem const methods[] = {
#define QUENDA_X11_METHOD_ITEM(global, owner, name, signature) {&global, &owner, name, signature},
        QUENDA_X11_JAVA_METHODS(QUENDA_X11_METHOD_ITEM)
#undef QUENDA_X11_METHOD_ITEM
    };
    for (ClassItem const& item : classes) {
        // FindClass gives a local reference that dies when the native call returns. The global
        // reference made from it also keeps the class loaded, which keeps its method and field ids
        // valid.
        jclass local = env->FindClass(item.path);
        if (!local) {
            std::fprintf(stderr, "Could not find class %s\n", item.path);
            missing(env);
        }
        *item.global = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        if (item.global == &class_X11WindowHandle)
            resolveField(env, class_X11WindowHandle, &field_X11WindowHandle_mWindowId, "mWindowId");
        if (item.global == &class_X11Pixmap)
            resolveField(env, class_X11Pixmap, &field_X11Pixmap_mPixmapId, "mPixmapId");
        for (MethodItem const& method : methods) {
            // Matches by address, so each method is looked up only once its own class is set.
            if (method.owner != item.global)
                continue;
            *method.global = env->GetMethodID(*item.global, method.name, method.signature);
            if (!*method.global) {
                std::fprintf(stderr, "Could not find method %s with signature %s\n", method.name, method.signature);
                missing(env);
            }
        }
    }
    constexpr char const* constructorSignature = "(Ljava/lang/String;Ljava/lang/String;)V";
    constructor_CouldNotOpenDisplayException =
        env->GetMethodID(class_CouldNotOpenDisplayException, "<init>", constructorSignature);
    if (!constructor_CouldNotOpenDisplayException) {
        std::fprintf(stderr, "Could not find constructor with signature %s\n", constructorSignature);
        missing(env);
    }
}

} // namespace quenda_jni::x11
