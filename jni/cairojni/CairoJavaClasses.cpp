/*
 * Looks up Java classes, constructors and fields once, keeps them in one process-wide record, and
 * builds Java objects from cairo results with them. resolveJavaClasses has to run before the
 * object builders, which pass the cached handles straight to NewObject without testing them. A
 * failed class, constructor or field lookup ends the process instead of returning. The status
 * checks do not use the record: they look up the exception class at the moment an error is thrown.
 */
#include "jni/cairojni/CairoJavaClasses.h"

#include <cstdio>
#include <cstdlib>

namespace quenda_jni::cairo {
namespace {

CairoJavaClasses classes;

// Prints the Java exception the failed lookup left pending, which names the cause, before exiting;
// callers rely on this not returning and do not test their handle again.
[[noreturn]] void missing(JNIEnv* env) {
    if (env->ExceptionCheck())
        env->ExceptionDescribe();
    std::exit(1);
}

jclass resolveClass(JNIEnv* env, char const* name) {
    jclass local = env->FindClass(name);
    if (!local) {
        std::fprintf(stderr, "Could not find class %s\n", name);
        missing(env);
    }
    // FindClass gives a local reference that dies when the native call returns. The global one
    // outlives it and also keeps the class loaded, which the cached method and field IDs need to
    // stay valid.
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

jmethodID resolveConstructor(JNIEnv* env, jclass owner, char const* signature) {
    jmethodID constructor = env->GetMethodID(owner, "<init>", signature);
    if (!constructor) {
        std::fprintf(stderr, "Could not find constructor with signature %s\n", signature);
        missing(env);
    }
    return constructor;
}

jfieldID resolveField(JNIEnv* env, jclass owner, char const* name) {
    // "D" is the JNI signature of a primitive double, so a field of another type counts as
    // missing.
    jfieldID field = env->GetFieldID(owner, name, "D");
    if (!field) {
        std::fprintf(stderr, "Could not find field %s with signature %s\n", name, "D");
        missing(env);
    }
    return field;
}

// Prints a pending exception after building a result; `clear` also drops the result.
jobject checked(JNIEnv* env, jobject result, bool clear) {
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        if (clear)
            return nullptr;
    }
    return result;
}

} // namespace

CairoJavaClasses const& javaClasses() {
    return classes;
}

void resolveJavaClasses(JNIEnv* env) {
    classes.doubleRectangle = resolveClass(env, "quenda/base/geom/DoubleRectangle");
    classes.doubleRectangleConstructor = resolveConstructor(env, classes.doubleRectangle, "(DDDD)V");
    classes.floatRectangle = resolveClass(env, "quenda/base/geom/FloatRectangle");
    classes.floatRectangleConstructor = resolveConstructor(env, classes.floatRectangle, "(FFFF)V");
    classes.fontExtents = resolveClass(env, "quenda/graphics/FontExtents");
    classes.fontExtentsConstructor = resolveConstructor(env, classes.fontExtents, "(DDDDD)V");
    classes.textExtents = resolveClass(env, "quenda/graphics/TextExtents");
    classes.textExtentsConstructor = resolveConstructor(env, classes.textExtents, "(DDDDDD)V");
    classes.doublePoint = resolveClass(env, "quenda/base/geom/DoublePoint");
    classes.doublePointX = resolveField(env, classes.doublePoint, "mX");
    classes.doublePointY = resolveField(env, classes.doublePoint, "mY");
}

void throwCairoException(JNIEnv* env, cairo_status_t status) {
    jclass exception = env->FindClass("quenda/graphics/cairo/CairoException");
    // If the lookup fails, FindClass has left its own exception pending, so the Java caller still
    // sees an error.
    if (exception) {
        env->ThrowNew(exception, cairo_status_to_string(status));
        env->DeleteLocalRef(exception);
    }
}

void checkStatus(JNIEnv* env, cairo_t* cr) {
    cairo_status_t status = cairo_status(cr);
    // An exception that is already pending wins: FindClass and ThrowNew must not be called while
    // one is.
    if (status != CAIRO_STATUS_SUCCESS && !env->ExceptionCheck())
        throwCairoException(env, status);
}

void checkSurfaceStatus(JNIEnv* env, cairo_surface_t* surface) {
    cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throwCairoException(env, status);
}

jobject newDoubleRectangle(JNIEnv* env, double x1, double y1, double x2, double y2) {
    // Corners become origin and size: (10, 20, 30, 50) is passed as 10, 20, 20, 30.
    return checked(env, env->NewObject(classes.doubleRectangle, classes.doubleRectangleConstructor, x1, y1, x2 - x1, y2 - y1),
                   false);
}

jobject newFloatRectangle(JNIEnv* env, double x1, double y1, double x2, double y2) {
    return checked(env,
                   env->NewObject(classes.floatRectangle, classes.floatRectangleConstructor, jfloat(x1), jfloat(y1),
                                  jfloat(x2 - x1), jfloat(y2 - y1)),
                   false);
}

jobject newFontExtents(JNIEnv* env, cairo_font_extents_t const& e) {
    // The argument order and count must match the constructor signature resolved above, since
    // NewObject's variable arguments are not checked by the compiler.
    return checked(env,
                   env->NewObject(classes.fontExtents, classes.fontExtentsConstructor, e.ascent, e.descent, e.height,
                                  e.max_x_advance, e.max_y_advance),
                   true);
}

jobject newTextExtents(JNIEnv* env, cairo_text_extents_t const& e) {
    return checked(env,
                   env->NewObject(classes.textExtents, classes.textExtentsConstructor, e.x_bearing, e.y_bearing, e.width,
                                  e.height, e.x_advance, e.y_advance),
                   false);
}

} // namespace quenda_jni::cairo
