// The JNI exports of freetypejni: argument conversion only (see FreeTypeFontSystem.h).
#include "jni/common/JniSupport.h"
#include "jni/freetypejni/FreeTypeFontSystem.h"

#include <cstdio>
#include <cstdlib>

using namespace quenda_jni::freetype;
using quenda_jni::callGuarded;
using quenda_jni::toHandle;

// Joins the method name to the Java class prefix, so FREETYPE_EXPORT(void, init) declares the
// function Java binds to "init"; the parameter list follows the macro.
#define FREETYPE_EXPORT(result, method) \
    extern "C" JNIEXPORT result JNICALL Java_quenda_graphics_cairo_freetype_CairoFreeTypeFontSystem_##method

FREETYPE_EXPORT(void, init)(JNIEnv*, jclass) {
    // Has to come before the load methods, which return a zero handle while there is no library.
    if (!initFreeType()) {
        std::fputs("Could not initialize freetype library\n", stderr);
        std::exit(1);
    }
}

FREETYPE_EXPORT(jlong, loadFontFaceWithPath)(JNIEnv* env, jclass, jstring path) {
    return callGuarded(env, jlong{0}, [&] { return toHandle(loadFontFaceWithPath(quenda_jni::toUtf8(env, path))); });
}

FREETYPE_EXPORT(jlong, loadFontFaceWithData)(JNIEnv* env, jclass, jbyteArray data) {
    return callGuarded(env, jlong{0}, [&] {
        // Stays null for a null array or when its bytes cannot be had, and then becomes a zero
        // handle.
        cairo_font_face_t* face = nullptr;
        if (data) {
            jsize length = env->GetArrayLength(data);
            jbyte* bytes = env->GetByteArrayElements(data, nullptr);
            if (bytes) {
                face = loadFontFaceWithData(reinterpret_cast<unsigned char const*>(bytes), size_t(length));
                // JNI_ABORT frees the bytes without copying them back, as they were only read. The
                // face works from its own copy.
                env->ReleaseByteArrayElements(data, bytes, JNI_ABORT);
            }
        }
        if (!face)
            std::fputs("Could not create font face from data.\n", stderr);
        return toHandle(face);
    });
}
