// The Java result classes of cairojni (rectangles, points, font and text extents), cached by
// CairoGraphicsOutput.init for the life of the process, and the status check that turns a cairo error
// into a Java CairoException. Any Java thread.
#pragma once

#include <cairo.h>
#include <jni.h>

namespace quenda_jni::cairo {

struct CairoJavaClasses {
    jclass doubleRectangle = nullptr;
    jmethodID doubleRectangleConstructor = nullptr;
    jclass floatRectangle = nullptr;
    jmethodID floatRectangleConstructor = nullptr;
    jclass fontExtents = nullptr;
    jmethodID fontExtentsConstructor = nullptr;
    jclass textExtents = nullptr;
    jmethodID textExtentsConstructor = nullptr;
    jclass doublePoint = nullptr;
    jfieldID doublePointX = nullptr;
    jfieldID doublePointY = nullptr;
};

CairoJavaClasses const& javaClasses();
// Resolves the classes; prints what is missing and ends the process with status 1.
void resolveJavaClasses(JNIEnv* env);

// Throws CairoException with cairo's text for the status.
void throwCairoException(JNIEnv* env, cairo_status_t status);
// The status check after an operation on a context.
void checkStatus(JNIEnv* env, cairo_t* cr);
void checkSurfaceStatus(JNIEnv* env, cairo_surface_t* surface);

jobject newDoubleRectangle(JNIEnv* env, double x1, double y1, double x2, double y2);
jobject newFloatRectangle(JNIEnv* env, double x1, double y1, double x2, double y2);
// A pending exception after building is printed and cleared, and null returned.
jobject newFontExtents(JNIEnv* env, cairo_font_extents_t const& extents);
jobject newTextExtents(JNIEnv* env, cairo_text_extents_t const& extents);

} // namespace quenda_jni::cairo
