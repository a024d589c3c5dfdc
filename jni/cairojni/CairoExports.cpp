// The JNI exports of cairojni: one cairo call each, the arguments passed through in order; the status
// check after those that have one. Handles are the cairo objects' addresses.
#include "jni/cairojni/CairoJavaClasses.h"
#include "jni/cairojni/CairoTextHelper.h"
#include "jni/cairojni/SubpixelText.h"
#include "jni/common/JniSupport.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <vector>

using namespace quenda_jni::cairo;
using quenda_jni::fromHandle;
using quenda_jni::toHandle;

namespace {

// The exports turn jlong handles back into cairo pointers, make the call and return a new handle,
// a number or a Java object built from the result. Java owns what the create and copy functions
// return and has to release it through the matching dispose or destroy. Cairo keeps errors as a
// status inside its objects: most context operations report it through checkStatus and new
// surfaces through checkSurfaceStatus, while patterns, font options and scaled fonts are returned
// unchecked. Context calls build on the current path, source, font and transformation, so their
// order matters.
cairo_t* context(jlong handle) {
    return fromHandle<cairo_t>(handle);
}
// The conversion checks no type: a handle of another kind of object would be taken for a surface.
cairo_surface_t* surface(jlong handle) {
    return fromHandle<cairo_surface_t>(handle);
}
cairo_pattern_t* pattern(jlong handle) {
    return fromHandle<cairo_pattern_t>(handle);
}
cairo_font_options_t* options(jlong handle) {
    return fromHandle<cairo_font_options_t>(handle);
}

} // namespace

// Builds the name by which the JVM finds a native method, so class and method must be spelled as
// in Java: CairoGraphicsOutput and save give Java_quenda_graphics_cairo_CairoGraphicsOutput_save.
// Overloaded methods carry their parameter types after two underscores, as setColor__JDDDD does
// for a long and four doubles.
#define CAIRO_EXPORT(result, javaClass, method) \
    extern "C" JNIEXPORT result JNICALL Java_quenda_graphics_cairo_##javaClass##_##method

// A context operation followed by the status check.
#define CAIRO_CHECKED(method, call, ...)                                                                     \
    CAIRO_EXPORT(void, CairoGraphicsOutput, method)(JNIEnv * env, jobject, jlong cr __VA_OPT__(, ) __VA_ARGS__) { \
        call;                                                                                                \
        checkStatus(env, context(cr));                                                                       \
    }
// For operations whose status is not looked at. The __VA_OPT__ adds the comma only if more
// parameters follow, so dispose, which has none, still gets a valid parameter list.
#define CAIRO_UNCHECKED(method, call, ...)                                                                   \
    CAIRO_EXPORT(void, CairoGraphicsOutput, method)(JNIEnv*, jobject, jlong cr __VA_OPT__(, ) __VA_ARGS__) { call; }

// Takes a jclass because the Java method is static; no context is needed for it.
CAIRO_EXPORT(void, CairoGraphicsOutput, init)(JNIEnv* env, jclass) {
    resolveJavaClasses(env);
}

CAIRO_EXPORT(jlong, CairoGraphicsOutput, create)(JNIEnv* env, jobject, jlong target) {
    // On failure cairo returns a context in an error state rather than null, so the status has to
    // be asked. The new context holds its own reference to the surface.
    cairo_t* cr = cairo_create(surface(target));
    checkStatus(env, cr);
    return toHandle(cr);
}

// Unchecked of necessity: after cairo_destroy the context may be gone, and reading its status
// would touch freed memory. In the list below, fillRectangle wraps its steps in parentheses so
// that the macro takes them as one argument; it leaves its colour behind as the context's source.
CAIRO_UNCHECKED(dispose, cairo_destroy(context(cr)))
CAIRO_CHECKED(save, cairo_save(context(cr)))
CAIRO_CHECKED(restore, cairo_restore(context(cr)))
CAIRO_UNCHECKED(translate, cairo_translate(context(cr), x, y), jdouble x, jdouble y)
CAIRO_UNCHECKED(scale, cairo_scale(context(cr), x, y), jdouble x, jdouble y)
CAIRO_UNCHECKED(rotate, cairo_rotate(context(cr), angle), jdouble angle)
CAIRO_CHECKED(setColor__JDDDD, cairo_set_source_rgba(context(cr), r, g, b, a), jdouble r, jdouble g, jdouble b, jdouble a)
CAIRO_CHECKED(setColor__JJ, cairo_set_source(context(cr), pattern(p)), jlong p)
CAIRO_CHECKED(setSourceSurface, cairo_set_source_surface(context(cr), surface(s), x, y), jlong s, jdouble x, jdouble y)
CAIRO_CHECKED(mask, cairo_mask_surface(context(cr), surface(s), x, y), jlong s, jdouble x, jdouble y)
CAIRO_CHECKED(paint, cairo_paint(context(cr)))
CAIRO_CHECKED(paintWithAlpha, cairo_paint_with_alpha(context(cr), alpha), jdouble alpha)
CAIRO_CHECKED(setLineWidth, cairo_set_line_width(context(cr), value), jdouble value)
CAIRO_CHECKED(setTolerance, cairo_set_tolerance(context(cr), value), jdouble value)
CAIRO_CHECKED(setMiterLimit, cairo_set_miter_limit(context(cr), value), jdouble value)
CAIRO_CHECKED(setLineCap, cairo_set_line_cap(context(cr), cairo_line_cap_t(value)), jint value)
CAIRO_CHECKED(setLineJoin, cairo_set_line_join(context(cr), cairo_line_join_t(value)), jint value)
CAIRO_CHECKED(setFillRule, cairo_set_fill_rule(context(cr), cairo_fill_rule_t(value)), jint value)
CAIRO_CHECKED(setOperator, cairo_set_operator(context(cr), cairo_operator_t(value)), jint value)
CAIRO_CHECKED(setAntialiasMode, cairo_set_antialias(context(cr), cairo_antialias_t(value)), jint value)
CAIRO_CHECKED(newPath, cairo_new_path(context(cr)))
CAIRO_CHECKED(newSubPath, cairo_new_sub_path(context(cr)))
CAIRO_CHECKED(closePath, cairo_close_path(context(cr)))
CAIRO_CHECKED(moveTo, cairo_move_to(context(cr), x, y), jdouble x, jdouble y)
CAIRO_CHECKED(lineTo, cairo_line_to(context(cr), x, y), jdouble x, jdouble y)
CAIRO_CHECKED(relMoveTo, cairo_rel_move_to(context(cr), x, y), jdouble x, jdouble y)
CAIRO_CHECKED(relLineTo, cairo_rel_line_to(context(cr), x, y), jdouble x, jdouble y)
CAIRO_CHECKED(curveTo, cairo_curve_to(context(cr), x1, y1, x2, y2, x3, y3), jdouble x1, jdouble y1, jdouble x2, jdouble y2,
              jdouble x3, jdouble y3)
CAIRO_CHECKED(relCurveTo, cairo_rel_curve_to(context(cr), x1, y1, x2, y2, x3, y3), jdouble x1, jdouble y1, jdouble x2,
              jdouble y2, jdouble x3, jdouble y3)
CAIRO_CHECKED(arc, cairo_arc(context(cr), xc, yc, radius, angle1, angle2), jdouble xc, jdouble yc, jdouble radius,
              jdouble angle1, jdouble angle2)
CAIRO_CHECKED(arcNegative, cairo_arc_negative(context(cr), xc, yc, radius, angle1, angle2), jdouble xc, jdouble yc,
              jdouble radius, jdouble angle1, jdouble angle2)
CAIRO_CHECKED(rectangle, cairo_rectangle(context(cr), x, y, width, height), jdouble x, jdouble y, jdouble width,
              jdouble height)
CAIRO_CHECKED(fill, cairo_fill(context(cr)))
CAIRO_CHECKED(fillPreserve, cairo_fill_preserve(context(cr)))
CAIRO_CHECKED(stroke, cairo_stroke(context(cr)))
CAIRO_CHECKED(strokePreserve, cairo_stroke_preserve(context(cr)))
CAIRO_CHECKED(fillRectangle,
              (cairo_set_source_rgba(context(cr), r, g, b, a), cairo_rectangle(context(cr), x, y, width, height),
               cairo_fill(context(cr))),
              jdouble x, jdouble y, jdouble width, jdouble height, jdouble r, jdouble g, jdouble b, jdouble a)
CAIRO_CHECKED(appendPath, cairo_append_path(context(cr), fromHandle<cairo_path_t>(path)), jlong path)
CAIRO_CHECKED(clip, cairo_clip(context(cr)))
CAIRO_CHECKED(clipPreserve, cairo_clip_preserve(context(cr)))
CAIRO_CHECKED(resetClip, cairo_reset_clip(context(cr)))
CAIRO_CHECKED(setFontFace, cairo_set_font_face(context(cr), fromHandle<cairo_font_face_t>(face)), jlong face)
CAIRO_CHECKED(setFontSize, cairo_set_font_size(context(cr), size), jdouble size)
CAIRO_CHECKED(setScaledFont, cairo_set_scaled_font(context(cr), fromHandle<cairo_scaled_font_t>(font)), jlong font)

CAIRO_EXPORT(void, CairoGraphicsOutput, setDash)(JNIEnv* env, jobject, jlong cr, jdoubleArray dashes, jdouble offset) {
    // A null array counts as an empty one, and zero dashes switch dashing off, giving solid lines.
    jsize count = dashes ? env->GetArrayLength(dashes) : 0;
    std::vector<double> copy(static_cast<size_t>(count));
    // Also keeps a null array from reaching GetDoubleArrayRegion.
    if (count > 0)
        env->GetDoubleArrayRegion(dashes, 0, count, copy.data());
    // Cairo copies the values, so the vector may end with this function. A negative length, or
    // lengths that are all zero, puts the context into an error state, which the check below
    // reports.
    cairo_set_dash(context(cr), copy.data(), count, offset);
    checkStatus(env, context(cr));
}

CAIRO_EXPORT(jlong, CairoGraphicsOutput, copyPath)(JNIEnv* env, jobject, jlong cr) {
    // The path is a copy that later drawing does not change; Java releases it through CairoPath's
    // dispose.
    cairo_path_t* path = cairo_copy_path(context(cr));
    checkStatus(env, context(cr));
    return toHandle(path);
}

CAIRO_EXPORT(jlong, CairoGraphicsOutput, copyPathFlat)(JNIEnv* env, jobject, jlong cr) {
    // Curves come back as line segments, as fine as the context's tolerance asks, so setTolerance
    // must come before this call to have an effect.
    cairo_path_t* path = cairo_copy_path_flat(context(cr));
    checkStatus(env, context(cr));
    return toHandle(path);
}

CAIRO_EXPORT(jboolean, CairoGraphicsOutput, isInFill)(JNIEnv*, jobject, jlong cr, jdouble x, jdouble y) {
    // Cairo's result is an int and jboolean has only eight bits; comparing instead of casting
    // keeps a value such as 256 from turning into false.
    return cairo_in_fill(context(cr), x, y) ? JNI_TRUE : JNI_FALSE;
}

CAIRO_EXPORT(jboolean, CairoGraphicsOutput, isInStroke)(JNIEnv*, jobject, jlong cr, jdouble x, jdouble y) {
    // Depends on the line width, caps, joins and dashes set at this moment, not only on the path.
    return cairo_in_stroke(context(cr), x, y) ? JNI_TRUE : JNI_FALSE;
}

CAIRO_EXPORT(jobject, CairoGraphicsOutput, getFillExtents)(JNIEnv* env, jobject, jlong cr) {
    double x1, y1, x2, y2;
    // Cairo gives two opposite corners in user space, not a position and a size. An empty path
    // gives four zeros.
    cairo_fill_extents(context(cr), &x1, &y1, &x2, &y2);
    checkStatus(env, context(cr));
    // checkStatus can leave a Java exception pending, and JNI does not allow new objects to be
    // created then; the null is not seen by Java, since the exception is thrown on return.
    return env->ExceptionCheck() ? nullptr : newDoubleRectangle(env, x1, y1, x2, y2);
}

CAIRO_EXPORT(jobject, CairoGraphicsOutput, getStrokeExtents)(JNIEnv* env, jobject, jlong cr) {
    double x1, y1, x2, y2;
    // Includes the line width and joins, so the box is usually larger than the one for the fill.
    cairo_stroke_extents(context(cr), &x1, &y1, &x2, &y2);
    checkStatus(env, context(cr));
    return env->ExceptionCheck() ? nullptr : newDoubleRectangle(env, x1, y1, x2, y2);
}

CAIRO_EXPORT(jobject, CairoGraphicsOutput, getClipBounds)(JNIEnv* env, jobject, jlong cr) {
    double x1, y1, x2, y2;
    // The corners are in user space, so the same clip gives other numbers after a scale or
    // translate.
    cairo_clip_extents(context(cr), &x1, &y1, &x2, &y2);
    return newDoubleRectangle(env, x1, y1, x2, y2);
}

CAIRO_EXPORT(jobject, CairoGraphicsOutput, getFloatClipBounds)(JNIEnv* env, jobject, jlong cr) {
    double x1, y1, x2, y2;
    // The same query as getClipBounds; only the Java class of the result differs.
    cairo_clip_extents(context(cr), &x1, &y1, &x2, &y2);
    return newFloatRectangle(env, x1, y1, x2, y2);
}

// Changes the given point in place instead of returning a new one. The whole transformation
// applies, translation included: after translate(10, 0) and scale(2, 2), x = 3 becomes 2 * 3 + 10
// = 16.
CAIRO_EXPORT(void, CairoGraphicsOutput, convertPositionToSurfacePosition)(JNIEnv* env, jobject, jlong cr, jobject point) {
    CairoJavaClasses const& classes = javaClasses();
    double x = env->GetDoubleField(point, classes.doublePointX);
    double y = env->GetDoubleField(point, classes.doublePointY);
    // Reads and overwrites both variables, since each result may depend on both coordinates when
    // the context is rotated.
    cairo_user_to_device(context(cr), &x, &y);
    env->SetDoubleField(point, classes.doublePointX, x);
    env->SetDoubleField(point, classes.doublePointY, y);
}

CAIRO_EXPORT(jobject, CairoGraphicsOutput, getFontExtents)(JNIEnv* env, jobject, jlong cr) {
    // Zeroed so that the structure holds defined values whatever the call does.
    cairo_font_extents_t extents{};
    cairo_font_extents(context(cr), &extents);
    checkStatus(env, context(cr));
    return env->ExceptionCheck() ? nullptr : newFontExtents(env, extents);
}

CAIRO_EXPORT(jobject, CairoGraphicsOutput, getTextExtents)(JNIEnv* env, jobject, jlong cr, jstring text) {
    // Kept in a named variable because cairo reads the text through a pointer into it.
    CairoTextHelper utf8(env, text);
    cairo_text_extents_t extents{};
    cairo_text_extents(context(cr), utf8.utf8(), &extents);
    checkStatus(env, context(cr));
    return env->ExceptionCheck() ? nullptr : newTextExtents(env, extents);
}

CAIRO_EXPORT(void, CairoGraphicsOutput, showText)(JNIEnv* env, jobject, jlong cr, jstring text) {
    CairoTextHelper utf8(env, text);
    // Starts at the current point and moves it on by the text's advance, so a second call
    // continues the line.
    cairo_show_text(context(cr), utf8.utf8());
    checkStatus(env, context(cr));
}

CAIRO_EXPORT(void, CairoGraphicsOutput, drawText)(JNIEnv* env, jobject, jlong cr, jstring text, jint scale, jdouble x,
                                                   jdouble y, jdouble r, jdouble g, jdouble b, jdouble a) {
    CairoTextHelper utf8(env, text);
    // This is the function from SubpixelText.h, not a cairo call; position and colour come as
    // arguments instead of from the context's current point and source.
    drawText(context(cr), utf8.utf8(), scale, x, y, r, g, b, a);
    checkStatus(env, context(cr));
}

// Surfaces.
CAIRO_EXPORT(void, CairoSurface, flush)(JNIEnv*, jobject, jlong s) {
    // Needed before the pixels are read or written directly, because cairo may still hold back
    // drawing.
    cairo_surface_flush(surface(s));
}
CAIRO_EXPORT(void, CairoSurface, markDirty)(JNIEnv*, jobject, jlong s) {
    // The counterpart of flush: to be called after the pixels were changed outside cairo, so that
    // it drops what it cached of them.
    cairo_surface_mark_dirty(surface(s));
}
CAIRO_EXPORT(void, CairoSurface, markDirtyRect)(JNIEnv*, jobject, jlong s, jint x, jint y, jint width, jint height) {
    // The rectangle is in the surface's own pixels; no context transformation applies to it.
    cairo_surface_mark_dirty_rectangle(surface(s), x, y, width, height);
}
CAIRO_EXPORT(jint, CairoSurface, saveToPng)(JNIEnv* env, jobject, jlong s, jstring path) {
    // Raises no exception: the cairo status is returned as a number, 0 for success. The temporary
    // text helper lives until the end of the statement, so its pointer stays valid during the
    // call.
    return cairo_surface_write_to_png(surface(s), CairoTextHelper(env, path).utf8());
}
CAIRO_EXPORT(void, CairoSurface, dispose)(JNIEnv*, jobject, jlong s) {
    // Drops one reference; a context still drawing on the surface keeps it alive.
    cairo_surface_destroy(surface(s));
}

CAIRO_EXPORT(jlong, CairoBitmapSurface, createForAddress)(JNIEnv* env, jclass, jlong address, jint width, jint height,
                                                           jint stride, jint format) {
    // Cairo draws straight into the memory at the address and copies nothing, so that memory must
    // outlast the surface and hold at least stride * height bytes. A stride that does not suit the
    // format gives a surface in an error state, which the next line reports.
    cairo_surface_t* created =
        cairo_image_surface_create_for_data(fromHandle<unsigned char>(address), cairo_format_t(format), width, height, stride);
    checkSurfaceStatus(env, created);
    return toHandle(created);
}

CAIRO_EXPORT(jint, CairoBitmapSurface, strideForWidthNative)(JNIEnv*, jclass, jint format, jint width) {
    // Rows are padded to cairo's alignment: 5 pixels need 20 bytes at four bytes each, and 8
    // instead of 5 at one byte each. An unknown format or too large a width gives -1.
    return cairo_format_stride_for_width(cairo_format_t(format), width);
}

CAIRO_EXPORT(jlong, CairoSvgSurface, create)(JNIEnv* env, jclass, jstring path, jdouble width, jdouble height) {
    // Width and height are in points, 1/72 inch. The document is complete only once the surface is
    // finished, which happens at the latest when its last reference goes.
    cairo_surface_t* created = cairo_svg_surface_create(CairoTextHelper(env, path).utf8(), width, height);
    checkSurfaceStatus(env, created);
    return toHandle(created);
}

CAIRO_EXPORT(jlong, CairoPdfSurface, create)(JNIEnv* env, jclass, jstring path, jdouble width, jdouble height) {
    // Sizes and completion work as for the SVG surface: disposing of the surface while a context
    // still refers to it does not finish the document.
    cairo_surface_t* created = cairo_pdf_surface_create(CairoTextHelper(env, path).utf8(), width, height);
    checkSurfaceStatus(env, created);
    return toHandle(created);
}

// SVG images are not rendered on this platform.
CAIRO_EXPORT(jlong, CairoSVGImage, loadSvgWithFilePath)(JNIEnv*, jclass, jstring) {
    return 0;
}
// Answers 0 like the variant for paths, so the remaining functions of this class have no object to
// work on.
CAIRO_EXPORT(jlong, CairoSVGImage, loadSvgWithData)(JNIEnv*, jclass, jbyteArray) {
    return 0;
}
CAIRO_EXPORT(jint, CairoSVGImage, getWidth)(JNIEnv*, jclass, jlong) {
    return 0;
}
CAIRO_EXPORT(jint, CairoSVGImage, getHeight)(JNIEnv*, jclass, jlong) {
    return 0;
}
CAIRO_EXPORT(void, CairoSVGImage, render)(JNIEnv*, jclass, jlong, jlong) {}
// Nothing to release, since loading creates nothing.
CAIRO_EXPORT(void, CairoSVGImage, dispose)(JNIEnv*, jclass, jlong) {}

// Patterns and paths.
CAIRO_EXPORT(void, CairoPattern, dispose)(JNIEnv*, jobject, jlong p) {
    // A context that has the pattern as its source holds its own reference, so disposing of it
    // after setColor is allowed.
    cairo_pattern_destroy(pattern(p));
}
CAIRO_EXPORT(jlong, CairoGradientPattern, createLinearGradientPattern)(JNIEnv*, jclass, jdouble x0, jdouble y0, jdouble x1,
                                                                        jdouble y1) {
    // A failed pattern is still an object, not null; its error shows up when it is set as a
    // context's source, where the status is checked.
    return toHandle(cairo_pattern_create_linear(x0, y0, x1, y1));
}
CAIRO_EXPORT(jlong, CairoGradientPattern, createRadialGradientPattern)(JNIEnv*, jclass, jdouble cx0, jdouble cy0,
                                                                        jdouble radius0, jdouble cx1, jdouble cy1,
                                                                        jdouble radius1) {
    // The colours run from the first circle to the second, each given by centre and radius.
    return toHandle(cairo_pattern_create_radial(cx0, cy0, radius0, cx1, cy1, radius1));
}
CAIRO_EXPORT(void, CairoGradientPattern, addColorStopRGB)(JNIEnv*, jobject, jlong p, jdouble offset, jdouble r, jdouble g,
                                                           jdouble b) {
    // The offset runs from 0 at the start of the gradient to 1 at its end. The stop is opaque, the
    // same as the RGBA form with alpha 1.
    cairo_pattern_add_color_stop_rgb(pattern(p), offset, r, g, b);
}
CAIRO_EXPORT(void, CairoGradientPattern, addColorStopRGBA)(JNIEnv*, jobject, jlong p, jdouble offset, jdouble r, jdouble g,
                                                            jdouble b, jdouble a) {
    cairo_pattern_add_color_stop_rgba(pattern(p), offset, r, g, b, a);
}
CAIRO_EXPORT(jlong, CairoMeshPattern, createMeshPattern)(JNIEnv*, jclass) {
    // Starts without patches. Each one is described between beginPatch and endPatch: a moveTo, up
    // to four sides by lineTo or curveTo, and the corner colours.
    return toHandle(cairo_pattern_create_mesh());
}
CAIRO_EXPORT(void, CairoMeshPattern, beginPatch)(JNIEnv*, jobject, jlong p) {
    cairo_mesh_pattern_begin_patch(pattern(p));
}
CAIRO_EXPORT(void, CairoMeshPattern, endPatch)(JNIEnv*, jobject, jlong p) {
    // A patch with fewer than four sides is closed by cairo with a straight line to its first
    // point.
    cairo_mesh_pattern_end_patch(pattern(p));
}
CAIRO_EXPORT(void, CairoMeshPattern, moveTo)(JNIEnv*, jobject, jlong p, jdouble x, jdouble y) {
    cairo_mesh_pattern_move_to(pattern(p), x, y);
}
CAIRO_EXPORT(void, CairoMeshPattern, lineTo)(JNIEnv*, jobject, jlong p, jdouble x, jdouble y) {
    cairo_mesh_pattern_line_to(pattern(p), x, y);
}
CAIRO_EXPORT(void, CairoMeshPattern, curveTo)(JNIEnv*, jobject, jlong p, jdouble x1, jdouble y1, jdouble x2, jdouble y2,
                                               jdouble x3, jdouble y3) {
    cairo_mesh_pattern_curve_to(pattern(p), x1, y1, x2, y2, x3, y3);
}
CAIRO_EXPORT(void, CairoMeshPattern, setCornerColor)(JNIEnv*, jobject, jlong p, jint corner, jdouble r, jdouble g, jdouble b,
                                                      jdouble a) {
    // Corners are numbered 0 to 3. The cast turns -1 into 4294967295, which cairo rejects like any
    // index above 3 by putting the pattern into an error state.
    cairo_mesh_pattern_set_corner_color_rgba(pattern(p), unsigned(corner), r, g, b, a);
}
CAIRO_EXPORT(void, CairoPath, dispose)(JNIEnv*, jobject, jlong path) {
    // Releases the paths from copyPath and from copyPathFlat alike. appendPath copies the elements
    // into the context, so a path can go right after it.
    cairo_path_destroy(fromHandle<cairo_path_t>(path));
}

// Font options, faces and scaled fonts.
CAIRO_EXPORT(jlong, CairoFontOptions, createDefault)(JNIEnv*, jclass) {
    return toHandle(cairo_font_options_create());
}
CAIRO_EXPORT(void, CairoFontOptions, destroy)(JNIEnv*, jobject, jlong o) {
    cairo_font_options_destroy(options(o));
}
CAIRO_EXPORT(void, CairoFontOptions, setAntialiasMode)(JNIEnv*, jobject, jlong o, jint value) {
    // The number is passed on as cairo's enum value, so the Java constants must match cairo's; the
    // same holds for the three setters below.
    cairo_font_options_set_antialias(options(o), cairo_antialias_t(value));
}
CAIRO_EXPORT(void, CairoFontOptions, setHintMetrics)(JNIEnv*, jobject, jlong o, jint value) {
    cairo_font_options_set_hint_metrics(options(o), cairo_hint_metrics_t(value));
}
CAIRO_EXPORT(void, CairoFontOptions, setHintStyle)(JNIEnv*, jobject, jlong o, jint value) {
    cairo_font_options_set_hint_style(options(o), cairo_hint_style_t(value));
}
CAIRO_EXPORT(void, CairoFontOptions, setSubPixelOrder)(JNIEnv*, jobject, jlong o, jint value) {
    cairo_font_options_set_subpixel_order(options(o), cairo_subpixel_order_t(value));
}
CAIRO_EXPORT(jint, CairoFontOptions, getAntialiasMode)(JNIEnv*, jobject, jlong o) {
    // Gives back the same enum numbers that the setters take.
    return cairo_font_options_get_antialias(options(o));
}
CAIRO_EXPORT(jint, CairoFontOptions, getHintMetrics)(JNIEnv*, jobject, jlong o) {
    return cairo_font_options_get_hint_metrics(options(o));
}
CAIRO_EXPORT(jint, CairoFontOptions, getHintStyle)(JNIEnv*, jobject, jlong o) {
    return cairo_font_options_get_hint_style(options(o));
}
CAIRO_EXPORT(jint, CairoFontOptions, getSubPixelOrder)(JNIEnv*, jobject, jlong o) {
    return cairo_font_options_get_subpixel_order(options(o));
}
CAIRO_EXPORT(void, CairoFontFace, destroyFont)(JNIEnv*, jclass, jlong face) {
    // Drops the caller's reference only; contexts and scaled fonts made with the face keep their
    // own.
    cairo_font_face_destroy(fromHandle<cairo_font_face_t>(face));
}
CAIRO_EXPORT(jlong, CairoGraphicsSystem, getToyFontFace)(JNIEnv*, jobject) {
    // The caller owns a reference to the returned face and gives it back through destroyFont.
    return toHandle(cairo_toy_font_face_create("", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL));
}
CAIRO_EXPORT(jlong, CairoScaledFont, create)(JNIEnv*, jclass, jlong face, jlong fontOptions, jdouble size) {
    cairo_matrix_t fontMatrix, identity;
    // Scales the font's unit square to the size, so with size 13 one em is 13 units wide and high.
    cairo_matrix_init_scale(&fontMatrix, size, size);
    // An identity transformation stands for an unscaled, unrotated context. Cairo uses a scaled
    // font only under the transformation it was made for, so it belongs on a context with the same
    // scale.
    cairo_matrix_init_identity(&identity);
    return toHandle(cairo_scaled_font_create(fromHandle<cairo_font_face_t>(face), &fontMatrix, &identity, options(fontOptions)));
}
CAIRO_EXPORT(void, CairoScaledFont, dispose)(JNIEnv*, jobject, jlong font) {
    cairo_scaled_font_destroy(fromHandle<cairo_scaled_font_t>(font));
}
CAIRO_EXPORT(jobject, CairoScaledFont, getFontExtents)(JNIEnv* env, jclass, jlong font) {
    cairo_font_extents_t extents{};
    // Needs no context: size and options are already part of the scaled font, and the results are
    // in its user space.
    cairo_scaled_font_extents(fromHandle<cairo_scaled_font_t>(font), &extents);
    return newFontExtents(env, extents);
}
CAIRO_EXPORT(jobject, CairoScaledFont, getTextExtents)(JNIEnv* env, jclass, jlong font, jstring text) {
    cairo_text_extents_t extents{};
    // Measures without a context and draws nothing. The text helper is a temporary that lasts
    // until the call has returned.
    cairo_scaled_font_text_extents(fromHandle<cairo_scaled_font_t>(font), CairoTextHelper(env, text).utf8(), &extents);
    return newTextExtents(env, extents);
}
