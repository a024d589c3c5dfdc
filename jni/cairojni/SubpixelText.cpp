/*
 * Draws text with separate coverage for red, green and blue. drawText renders the string three
 * times as wide into a grey buffer owned by the thread, then the blit filters three neighbouring
 * windows of grey columns per target pixel and blends the colour straight into the target's
 * memory. Targets, matrices or text sizes this path cannot handle go to cairo's own text drawing.
 * The buffer is reused between calls, so its area is cleared before drawing and its context state
 * restored afterwards.
 */
#include "jni/cairojni/SubpixelText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quenda_jni::cairo {
namespace {

// Owns both cairo objects and releases them when the thread ends.
struct BackBuffer {
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;
    ~BackBuffer() {
        if (context)
            cairo_destroy(context);
        if (surface)
            cairo_surface_destroy(surface);
    }
};

BackBuffer& backBufferOfThisThread() {
    // One buffer per thread means drawing needs no lock; it is created on the thread's first use.
    thread_local BackBuffer buffer;
    if (!buffer.surface) {
        buffer.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, backBufferWidth, backBufferHeight);
        buffer.context = cairo_create(buffer.surface);
    }
    return buffer;
}

int clampInt(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// Changes the source colour and current point of the caller's context and does not restore them.
void showPlainText(cairo_t* cr, char const* utf8, double x, double y, double r, double g, double b, double a) {
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, utf8);
}

// The blit applies just the matrix offsets x0 and y0, so scaling, rotation or shear has to be
// ruled out beforehand.
bool isTranslation(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xx == 1.0 && m.yy == 1.0 && m.xy == 0.0 && m.yx == 0.0;
}

} // namespace

void blitFontBackBufferOntoSurface(cairo_t* cr, unsigned char const* grey, int greyStride, int dx, double dy, int width,
                                   int height, double r, double g, double b, double a, int scale) {
    cairo_surface_t* target = cairo_get_target(cr);
    // Cairo must finish pending drawing before the pixels are touched directly, and be told
    // through mark_dirty afterwards.
    cairo_surface_flush(target);
    double cx1, cy1, cx2, cy2;
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    int const clipX1 = int(cx1), clipY1 = int(cy1), clipX2 = int(cx2), clipY2 = int(cy2);
    int const dyInt = int(dy);
    // Clip extents are in user space, like dx and dy; the matrix offset is added later, per pixel.
    // Clamping both ends makes text outside the clip an empty range: with clip 0 to 100, dx 120
    // and width 30, both ends become 100.
    int const u0 = std::max(clipX1, std::min(dx, clipX2));
    int const u1 = std::max(clipX1, std::min(int(dx + width), clipX2));
    int const v0 = std::max(clipY1, std::min(dyInt, clipY2));
    int const v1 = std::max(clipY1, std::min(int(dy + height), clipY2));
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Alpha runs to 256, not 255, so that full opacity is an exact power of two for the shifts
    // below.
    int const red = clampInt(int(255 * r), 0, 255), green = clampInt(int(255 * g), 0, 255),
              blue = clampInt(int(255 * b), 0, 255), alpha = clampInt(int(256 * a), 0, 256);
    // The second set sums to 256, so full grey at full alpha gives 255 * 65536 >> 16 = 255. The
    // first sums to 316, which makes unscaled text heavier and can exceed the range, hence the cap
    // at 256 in coverage.
    static constexpr int weightsOne[5] = {32, 76, 100, 76, 32};
    static constexpr int weightsScaled[5] = {32, 56, 80, 56, 32};
    int const* base = scale == 1 ? weightsOne : weightsScaled;
    int w[5];
    for (int i = 0; i < 5; ++i)
        w[i] = base[i] * alpha;
    unsigned char* pixels = cairo_image_surface_get_data(target);
    int const stride = cairo_image_surface_get_stride(target);
    int const targetWidth = cairo_image_surface_get_width(target);
    int const targetHeight = cairo_image_surface_get_height(target);
    auto coverage = [&](unsigned char const* p) {
        int sum = w[0] * p[0] + w[1] * p[1] + w[2] * p[2] + w[3] * p[3] + w[4] * p[4];
        return sum > 0x100FFFF ? 256 : sum >> 16;
    };
    for (int v = v0; v < v1; ++v) {
        int const py = int(v + m.y0);
        int const row = v - dyInt;
        if (py < 0 || py >= targetHeight || row < 0 || row >= backBufferHeight)
            continue;
        unsigned char const* greyRow = grey + size_t(row) * size_t(greyStride);
        auto* targetRow = reinterpret_cast<uint32_t*>(pixels + size_t(py) * size_t(stride));
        for (int u = u0; u < u1; ++u) {
            int const px = int(u + m.x0);
            // Grey column under the red part of the pixel; green and blue are centred one and two
            // columns further right. Pixel dx + 1 gives column 6, where drawText puts the text
            // origin.
            int const c = 3 * (u - dx) + 3;
            if (px < 0 || px >= targetWidth || c < 2 || c + 5 >= backBufferWidth)
                continue;
            // Most of a line of text is background: the seven grey bytes the three windows cover are zero.
            uint64_t window;
            // Reads columns c - 2 to c + 5, which is why the check above needs c + 5 inside the
            // buffer. The mask drops the eighth byte, assuming little-endian order.
            std::memcpy(&window, greyRow + c - 2, sizeof window);
            if ((window & 0x00FFFFFFFFFFFFFFull) == 0)
                continue;
            int const cr = coverage(greyRow + c - 2);
            int const cg = coverage(greyRow + c - 1);
            int const cb = coverage(greyRow + c);
            if (cr == 0 && cg == 0 && cb == 0)
                continue;
            uint32_t const old = targetRow[px];
            uint32_t const oldRed = (old >> 16) & 0xFF, oldGreen = (old >> 8) & 0xFF, oldBlue = old & 0xFF;
            // Coverage 256 yields the text colour and 0 keeps the old value exactly; 128 with red
            // 255 over 0 gives 32640 >> 8 = 127.
            uint32_t const newRed = uint32_t(cr * red + (256 - cr) * int(oldRed)) >> 8;
            uint32_t const newGreen = uint32_t(cg * green + (256 - cg) * int(oldGreen)) >> 8;
            uint32_t const newBlue = uint32_t(cb * blue + (256 - cb) * int(oldBlue)) >> 8;
            // The target's own alpha byte is kept.
            targetRow[px] = (old & 0xFF000000u) | (newRed << 16) | (newGreen << 8) | newBlue;
        }
    }
    cairo_surface_mark_dirty(target);
}

void drawText(cairo_t* cr, char const* utf8, int scale, double x, double y, double r, double g, double b, double a) {
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    cairo_surface_t* target = cairo_get_target(cr);
    // The blit writes 32-bit pixels in memory, so it needs an ARGB32 image surface as well as a
    // usable font.
    if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS || scale < 1 ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 || !isTranslation(cr)) {
        showPlainText(cr, utf8, x, y, r, g, b, a);
        return;
    }
    cairo_text_extents_t te;
    cairo_font_extents_t fe;
    cairo_scaled_font_text_extents(font, utf8, &te);
    cairo_scaled_font_extents(font, &fe);
    double const e = te.x_bearing + te.width;
    // Width up to the right edge of the ink, plus a spare pixel. With e = 40.2 and scale 2, wc is
    // 42 and the test below asks for 42 * 2 * 3 + 9 = 261 columns.
    int const wc = int(std::ceil(e)) + 1;
    int const hc = int(std::ceil(fe.ascent + fe.descent));
    // The blit reads three grey columns per pixel plus the filter's reach; what does not fit is drawn
    // by cairo itself.
    if (!(e >= 0) || wc < 1 || hc < 1 || double(wc) * scale * 3 + 9 > backBufferWidth || double(hc) * scale > backBufferHeight) {
        showPlainText(cr, utf8, x, y, r, g, b, a);
        return;
    }
    BackBuffer& buffer = backBufferOfThisThread();
    cairo_t* back = buffer.context;
    double const inverseScale = scale == 1 ? 1.0 : 1.0 / scale;
    cairo_save(back);
    // With the default operator, painting transparent black would leave the previous text in
    // place; SOURCE overwrites it.
    cairo_set_operator(back, CAIRO_OPERATOR_SOURCE);
    // Clear what the blend will read (three grey columns per pixel and the filter's reach), in device
    // pixels: nothing outside it is ever read.
    cairo_rectangle(back, 0, 0, 3.0 * wc * scale + 8, double(hc) * scale);
    cairo_set_source_rgba(back, 0, 0, 0, 0);
    cairo_fill(back);
    cairo_scale(back, 3.0 * scale, scale);
    cairo_set_scaled_font(back, font);
    cairo_set_source_rgba(back, 1, 1, 1, 1);
    // Two units divided by scale, times the matrix factor 3 * scale, is column 6 at any scale.
    // That leaves room on the left for the filter's reach.
    cairo_move_to(back, 2 * inverseScale, fe.ascent);
    cairo_show_text(back, utf8);
    // Without this the scale factors would multiply up from call to call.
    cairo_restore(back);
    cairo_surface_flush(buffer.surface);
    // The left edge is one pixel before x because the origin sits two pixels' worth of columns in.
    // The top is raised by the scaled ascent so the baseline lands on y: y 50 with ascent 12 at
    // scale 1 starts at row 38.
    blitFontBackBufferOntoSurface(cr, cairo_image_surface_get_data(buffer.surface),
                                  cairo_image_surface_get_stride(buffer.surface), int(x - 1), y - scale * fe.ascent, wc * scale,
                                  hc * scale, r, g, b, a, scale);
}

} // namespace quenda_jni::cairo
