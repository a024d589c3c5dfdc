// What the Java side draws with: graphics contexts, pixmaps, images put from client memory or MIT
// shared memory, cairo XCB surfaces and GLX. Any Java thread that draws; no locks of their own.
#pragma once

#include "jni/x11windowing/DisplayData.h"

#include <cairo.h>

namespace quenda_jni::x11 {

xcb_gcontext_t createGC(DisplayData& data, xcb_drawable_t drawable);
xcb_pixmap_t createPixmap(DisplayData& data, int width, int height);
// The sequence number of the request, or with `waitForErrors` non-zero when the server reported an error.
int checkedResult(DisplayData& data, xcb_void_cookie_t cookie, bool waitForErrors);
int copyArea(DisplayData& data, xcb_drawable_t source, xcb_drawable_t destination, xcb_gcontext_t gc, int sourceX,
             int sourceY, int destinationX, int destinationY, int width, int height, bool waitForErrors);
int putImage(DisplayData& data, xcb_drawable_t drawable, xcb_gcontext_t gc, int x, int y, int width, int height,
             uint32_t length, uint8_t const* pixels, bool waitForErrors);
int putSharedMemoryImage(DisplayData& data, xcb_drawable_t drawable, xcb_gcontext_t gc, int totalWidth, int totalHeight,
                         int sourceX, int sourceY, int sourceWidth, int sourceHeight, int destinationX, int destinationY,
                         uint32_t segment, bool waitForErrors);
uint32_t attachSharedMemoryToDisplay(DisplayData& data, int sharedMemoryId);
void detachSharedMemoryFromDisplay(DisplayData& data, uint32_t segment);

// A cairo surface on the drawable; `failure` receives cairo's status text when it is in error.
cairo_surface_t* createCairoSurface(DisplayData& data, xcb_drawable_t drawable, int width, int height);

bool initOpenGL(DisplayData& data);
GLXContext createGLXContext(DisplayData& data);
GLXWindow createGLXWindow(DisplayData& data, xcb_window_t window);
void destroyGLXWindow(DisplayData& data, GLXWindow window);

} // namespace quenda_jni::x11
