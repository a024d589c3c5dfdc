// The sub-pixel text renderer and the UTF-16 conversion of cairojni, on cairo image surfaces in this
// process: exact colours under full coverage, the clip, the target's edges, and the targets that take
// cairo's own text path.
#include "jni/cairojni/CairoTextHelper.h"
#include "jni/cairojni/SubpixelText.h"
#include "jni/freetypejni/FreeTypeFontSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace jni_test {
namespace {

using quenda_jni::cairo::CairoTextHelper;
using quenda_jni::cairo::drawText;

// Draws text with drawText into in-memory cairo images and compares the resulting pixel words, and
// separately checks toUtf8 against expected byte strings. The fixture loads one font face per
// test; whiteImage builds a context that uses it, the test draws, and pixels reads the image back
// as a flat row-major list. Where the exact result can't be written down, a second image drawn
// with cairo_show_text under the same settings is the expected value. Each context owns its image,
// so results are read before cairo_destroy.
constexpr char const* fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char const* fullBlock = "\xE2\x96\x88\xE2\x96\x88"; // two U+2588

TEST(CairoTextHelper, Utf16BecomesUtf8WithReplacementForWhatIsNoCodePoint) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    // The surrogate pair D834 DD1E is 0x10000 + 0x34 * 0x400 + 0x11E = U+1D11E, four bytes in
    // UTF-8. A surrogate without its partner becomes U+FFFD (EF BF BD), and a low one followed by
    // a high one is two such errors, not a pair. A zero unit is replaced as well, so the result
    // can be used as a C string without being cut short.
    std::vector<Case> const cases{
        {u"abc", "abc"},
        {u"\u00FC\u266A", "\xC3\xBC\xE2\x99\xAA"},
        {std::u16string{u'a', char16_t(0xD834), char16_t(0xDD1E)}, "a\xF0\x9D\x84\x9E"},
        {std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xEF\xBF\xBD" "b"},
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::u16string{u'x', char16_t(0)}, "x\xEF\xBF\xBD"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(CairoTextHelper::toUtf8(c.in.data(), c.in.size()), c.out);
}

class SubpixelText : public testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here skips the test body, but TearDown still runs. The face is then
        // null, which cairo_font_face_destroy accepts.
        ASSERT_TRUE(quenda_jni::freetype::initFreeType());
        face = quenda_jni::freetype::loadFontFaceWithPath(fontPath);
        ASSERT_NE(face, nullptr);
    }
    void TearDown() override { cairo_font_face_destroy(face); }

    // A white image (an empty one for A8) with a context using the face at `size`.
    cairo_t* whiteImage(cairo_format_t format, int width, int height, double size) {
        cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
        cairo_t* cr = cairo_create(surface);
        // cairo_create took its own reference, so after this the context is the sole owner and one
        // cairo_destroy frees the image too.
        cairo_surface_destroy(surface);
        // An A8 image must stay at its initial zeros: painting an opaque source would set each
        // byte to full coverage, and opaque text drawn on it would change nothing.
        if (format == CAIRO_FORMAT_ARGB32) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
        }
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, size);
        return cr;
    }

    // One element per pixel without the stride's padding, so (x, y) is at y * width + x. ARGB32
    // gives native words with alpha on top (opaque red is 0xFFFF0000); A8 gives the coverage byte
    // widened to 32 bits.
    static std::vector<uint32_t> pixels(cairo_t* cr) {
        cairo_surface_t* surface = cairo_get_target(cr);
        // Drawing may still be pending in cairo; the image data may be read directly only after a
        // flush.
        cairo_surface_flush(surface);
        int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        std::vector<uint32_t> result;
        for (int y = 0; y < height; ++y) {
            // The stride counts bytes, so it is added to the byte pointer before the cast. For A8
            // this pointer isn't read through.
            auto* row = reinterpret_cast<uint32_t const*>(cairo_image_surface_get_data(surface) + y * stride);
            if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32)
                result.insert(result.end(), row, row + width);
            else
                for (int x = 0; x < width; ++x)
                    result.push_back(cairo_image_surface_get_data(surface)[y * stride + x]);
        }
        return result;
    }

    cairo_font_face_t* face = nullptr;
};

TEST_F(SubpixelText, FullCoverageTakesTheColourExactlyAndLeavesAlpha) {
    cairo_t* cr = whiteImage(CAIRO_FORMAT_ARGB32, 120, 60, 40);
    // The baseline is at y = 45, so row 30 lies 15 pixels above it, inside the blocks. Pixel (2,
    // 2) is above and to the left of the text and has to stay white.
    drawText(cr, fullBlock, 1, 10, 45, 1, 0, 0, 1);
    std::vector<uint32_t> result = pixels(cr);
    // Well inside the first block.
    EXPECT_EQ(result[30 * 120 + 20], 0xFFFF0000u);
    EXPECT_EQ(result[30 * 120 + 40], 0xFFFF0000u);
    EXPECT_EQ(result[2 * 120 + 2], 0xFFFFFFFFu);
    cairo_destroy(cr);
}

TEST_F(SubpixelText, NothingOutsideTheClipOrTheTargetIsWritten) {
    cairo_t* cr = whiteImage(CAIRO_FORMAT_ARGB32, 60, 40, 30);
    cairo_rectangle(cr, 20, 0, 10, 40);
    cairo_clip(cr);
    // The first draw starts left of the image, the second runs over its right edge at x = 60, and
    // the third starts left of the clip, which is columns 20 to 29. Both kinds of limit are
    // therefore crossed by glyphs that are partly visible or not visible at all.
    drawText(cr, fullBlock, 1, -8, 35, 0, 0, 0, 1);
    drawText(cr, fullBlock, 1, 45, 35, 0, 0, 0, 1);
    drawText(cr, fullBlock, 1, 15, 35, 0, 0, 0, 1);
    std::vector<uint32_t> result = pixels(cr);
    int changedInside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            if (x < 20 || x >= 30)
                ASSERT_EQ(result[size_t(y * 60 + x)], 0xFFFFFFFFu) << x << ", " << y;
            else
                changedInside += result[size_t(y * 60 + x)] != 0xFFFFFFFFu;
        }
    // Without this the test would also pass if drawText drew nothing.
    EXPECT_GT(changedInside, 0);
    cairo_destroy(cr);
}

TEST_F(SubpixelText, TargetsTheBlendCannotServeGetCairosOwnText) {
    struct Case {
        char const* name;
        cairo_format_t format;
        double scale;
        double size;
    };
    std::vector<Case> const cases{
        {"A8 target", CAIRO_FORMAT_A8, 1, 20},
        {"scaled matrix", CAIRO_FORMAT_ARGB32, 2, 20},
        {"taller than the back buffer", CAIRO_FORMAT_ARGB32, 1, 150},
    };
    for (Case const& c : cases) {
        cairo_t* ours = whiteImage(c.format, 300, 200, c.size);
        cairo_t* reference = whiteImage(c.format, 300, 200, c.size);
        // Scaling comes after the font setup, and the same on both contexts. With scale 2 the
        // origin (5, 90) lands at device (10, 180), still inside the 200 rows.
        cairo_scale(ours, c.scale, c.scale);
        cairo_scale(reference, c.scale, c.scale);
        cairo_t* blank = whiteImage(c.format, 300, 200, c.size);
        drawText(ours, "Ag", 1, 5, 90, 0.2, 0.4, 0.6, 1);
        cairo_set_source_rgba(reference, 0.2, 0.4, 0.6, 1);
        cairo_move_to(reference, 5, 90);
        cairo_show_text(reference, "Ag");
        EXPECT_EQ(pixels(ours), pixels(reference)) << c.name;
        // Two untouched images would be equal too, so the comparison with a blank one shows that
        // text was really drawn.
        EXPECT_NE(pixels(ours), pixels(blank)) << c.name;
        cairo_destroy(ours);
        cairo_destroy(reference);
        cairo_destroy(blank);
    }
}

TEST_F(SubpixelText, TextLongerThanTheBackBufferGetsCairosOwnText) {
    // 2000 letters at size 12 run far past the 400-pixel width, so the comparison covers the
    // visible start of the line.
    std::string longText(2000, 'W');
    cairo_t* ours = whiteImage(CAIRO_FORMAT_ARGB32, 400, 40, 12);
    cairo_t* reference = whiteImage(CAIRO_FORMAT_ARGB32, 400, 40, 12);
    drawText(ours, longText.c_str(), 1, 0, 30, 0, 0, 0, 1);
    cairo_set_source_rgba(reference, 0, 0, 0, 1);
    cairo_move_to(reference, 0, 30);
    cairo_show_text(reference, longText.c_str());
    EXPECT_EQ(pixels(ours), pixels(reference));
    cairo_destroy(ours);
    cairo_destroy(reference);
}

} // namespace
} // namespace jni_test
