// Sub-pixel text: the text is drawn in grey at three times the horizontal resolution into a back buffer
// of this thread (A8, 15,360 x 128, made on first use and kept until the thread ends) and blended onto
// the target with a five-tap filter per colour channel. Targets where that blend cannot be done safely
// (not an ARGB32 image, a matrix that is not a pure translation, text larger than the back buffer) get
// cairo's own show_text in the colour instead. Any thread; no locks.
#pragma once

#include <cairo.h>

namespace quenda_jni::cairo {

constexpr int backBufferWidth = 15360;
constexpr int backBufferHeight = 128;

void drawText(cairo_t* cr, char const* utf8, int scale, double x, double y, double r, double g, double b, double a);

// Blends the back buffer region onto the ARGB32 image target of `cr` (whose matrix is a translation).
void blitFontBackBufferOntoSurface(cairo_t* cr, unsigned char const* grey, int greyStride, int dx, double dy, int width,
                                   int height, double r, double g, double b, double a, int scale);

} // namespace quenda_jni::cairo
