/*
 * Creates and fills the drawables that Java paints on, and sets up GLX, through the display's XCB
 * connection and its Xlib counterpart. Ids are chosen on the client side, so createPixmap returns
 * without waiting for the server, while createGC and attachSharedMemoryToDisplay wait for the
 * outcome and turn an error into 0. The copy and image functions share one result convention
 * through checkedResult. initOpenGL has to succeed before createGLXContext or createGLXWindow,
 * which read the framebuffer config it stores in DisplayData.
 */
#include "jni/x11windowing/X11Surfaces.h"

#include <cairo-xcb.h>
#include <xcb/shm.h>

#include <cstdio>
#include <cstdlib>

namespace quenda_jni::x11 {

xcb_gcontext_t createGC(DisplayData& data, xcb_drawable_t drawable) {
    xcb_gcontext_t gc = xcb_generate_id(data.connection);
    uint32_t const foreground = data.screen->black_pixel;
    // Waits for a server round trip, so a drawable that does not exist is noticed here and not
    // later as an error event.
    xcb_generic_error_t* error =
        xcb_request_check(data.connection, xcb_create_gc_checked(data.connection, gc, drawable, XCB_GC_FOREGROUND, &foreground));
    if (error) {
        free(error);
        return 0;
    }
    return gc;
}

xcb_pixmap_t createPixmap(DisplayData& data, int width, int height) {
    xcb_pixmap_t pixmap = xcb_generate_id(data.connection);
    xcb_create_pixmap(data.connection, data.visualDepth->depth, pixmap, data.screen->root, uint16_t(width), uint16_t(height));
    return pixmap;
}

int checkedResult(DisplayData& data, xcb_void_cookie_t cookie, bool waitForErrors) {
    // Without waiting, the cookie's sequence number lets a caller match a later error event to
    // this request. With waiting, the result is 0 for success and 1 for an error, so the meaning
    // of the value depends on the flag.
    if (!waitForErrors)
        return int(cookie.sequence);
    xcb_generic_error_t* error = xcb_request_check(data.connection, cookie);
    if (!error)
        return 0;
    free(error);
    return 1;
}

int copyArea(DisplayData& data, xcb_drawable_t source, xcb_drawable_t destination, xcb_gcontext_t gc, int sourceX,
             int sourceY, int destinationX, int destinationY, int width, int height, bool waitForErrors) {
    // xcb_request_check works only on a cookie from a checked request, so the variant must follow
    // the flag given to checkedResult. Positions are cut to signed and sizes to unsigned 16 bits,
    // as the protocol has them: a width of 65536 would arrive as 0.
    auto request = waitForErrors ? xcb_copy_area_checked : xcb_copy_area;
    return checkedResult(data,
                         request(data.connection, source, destination, gc, int16_t(sourceX), int16_t(sourceY),
                                 int16_t(destinationX), int16_t(destinationY), uint16_t(width), uint16_t(height)),
                         waitForErrors);
}

int putImage(DisplayData& data, xcb_drawable_t drawable, xcb_gcontext_t gc, int x, int y, int width, int height,
             uint32_t length, uint8_t const* pixels, bool waitForErrors) {
    // The pixels must already be laid out in the Z format of the display's depth, and length
    // counts their bytes.
    auto request = waitForErrors ? xcb_put_image_checked : xcb_put_image;
    return checkedResult(data,
                         request(data.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, uint16_t(width), uint16_t(height),
                                 int16_t(x), int16_t(y), 0, data.visualDepth->depth, length, pixels),
                         waitForErrors);
}

int putSharedMemoryImage(DisplayData& data, xcb_drawable_t drawable, xcb_gcontext_t gc, int totalWidth, int totalHeight,
                         int sourceX, int sourceY, int sourceWidth, int sourceHeight, int destinationX, int destinationY,
                         uint32_t segment, bool waitForErrors) {
    // The server reads the segment when it handles the request, so the pixels must stay unchanged
    // until then. Waiting for errors also ensures that the request has been handled.
    auto request = waitForErrors ? xcb_shm_put_image_checked : xcb_shm_put_image;
    return checkedResult(data,
                         request(data.connection, drawable, gc, uint16_t(totalWidth), uint16_t(totalHeight), uint16_t(sourceX),
                                 uint16_t(sourceY), uint16_t(sourceWidth), uint16_t(sourceHeight), int16_t(destinationX),
                                 int16_t(destinationY), data.visualDepth->depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0),
                         waitForErrors);
}

uint32_t attachSharedMemoryToDisplay(DisplayData& data, int sharedMemoryId) {
    xcb_shm_seg_t segment = xcb_generate_id(data.connection);
    xcb_generic_error_t* error =
        xcb_request_check(data.connection, xcb_shm_attach_checked(data.connection, segment, uint32_t(sharedMemoryId), 0));
    if (error) {
        free(error);
        return 0;
    }
    return segment;
}

void detachSharedMemoryFromDisplay(DisplayData& data, uint32_t segment) {
    xcb_shm_detach(data.connection, segment);
}

cairo_surface_t* createCairoSurface(DisplayData& data, xcb_drawable_t drawable, int width, int height) {
    // The first visual of the first allowed depth, as the drawables are made.
    xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(data.screen);
    xcb_visualtype_t* visual = xcb_depth_visuals_iterator(depth.data).data;
    return cairo_xcb_surface_create(data.connection, drawable, visual, width, height);
}

bool initOpenGL(DisplayData& data) {
    Display* display = data.xlibDisplay;
    int screen = DefaultScreen(display);
    // Both lists are pairs of attribute and value ended by None. A colour size of 1 asks for at
    // least one bit and makes GLX prefer the deepest.
    int const doubleBuffered[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_X_VISUAL_TYPE,
                                  GLX_TRUE_COLOR,   GLX_X_RENDERABLE, True,        GLX_DOUBLEBUFFER, True,
                                  GLX_RED_SIZE,     1,                GLX_GREEN_SIZE, 1,             GLX_BLUE_SIZE,
                                  1,                None};
    int const singleBuffered[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_X_RENDERABLE, True,
                                  GLX_RED_SIZE,      1,              GLX_GREEN_SIZE,  1,            GLX_BLUE_SIZE,    1,
                                  None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, doubleBuffered, &count);
    if (!configs || count == 0) {
        if (configs)
            XFree(configs);
        std::fputs("Could not choose double buffered framebuffer config\n", stderr);
        // The second try drops the double buffer and true colour demands and so accepts more
        // configs.
        configs = glXChooseFBConfig(display, screen, singleBuffered, &count);
        if (!configs || count == 0) {
            if (configs)
                XFree(configs);
            std::fputs("Could not choose single buffered framebuffer config\n", stderr);
            return false;
        }
    }
    // GLX sorts the best match first. The config is a handle that outlives the array freed on the
    // next line.
    GLXFBConfig config = configs[0];
    XFree(configs);
    int visualId = 0;
    glXGetFBConfigAttrib(display, config, GLX_VISUAL_ID, &visualId);
    if (visualId == 0) {
        std::fputs("Could not get GLX visual\n", stderr);
        return false;
    }
    uint8_t depth = 0;
    // The break leaves only the inner loop; the depth test ends the outer one. The depth stays 0
    // when no screen depth lists the visual.
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(data.screen); d.rem && depth == 0; xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == xcb_visualid_t(visualId)) {
                depth = d.data->depth;
                break;
            }
    xcb_colormap_t colormap = xcb_generate_id(data.connection);
    // A window whose visual differs from the root's needs a colormap of that same visual.
    xcb_create_colormap(data.connection, XCB_COLORMAP_ALLOC_NONE, colormap, data.screen->root, xcb_visualid_t(visualId));
    data.glColormap = colormap;
    data.glFramebufferConfig = config;
    data.glVisualId = xcb_visualid_t(visualId);
    data.glDepth = depth;
    // Set after the fields it vouches for, since the exports test it before using them.
    data.openGLReady = true;
    std::puts("OpenGL successfully setup for display");
    std::fflush(stdout);
    return true;
}

GLXContext createGLXContext(DisplayData& data) {
    // No context to share objects with, and True asks for direct rendering.
    return glXCreateNewContext(data.xlibDisplay, data.glFramebufferConfig, GLX_RGBA_TYPE, nullptr, True);
}

GLXWindow createGLXWindow(DisplayData& data, xcb_window_t window) {
    return glXCreateWindow(data.xlibDisplay, data.glFramebufferConfig, window, nullptr);
}

void destroyGLXWindow(DisplayData& data, GLXWindow window) {
    glXDestroyWindow(data.xlibDisplay, window);
}

} // namespace quenda_jni::x11
