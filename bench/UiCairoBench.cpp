// The sub-pixel text of cairojni (grey rendering at triple horizontal resolution and the five-tap blend)
// against cairo's own show_text with sub-pixel antialiasing, on an ARGB32 image: one line of UI text.
#include "jni/cairojni/SubpixelText.h"
#include "jni/freetypejni/FreeTypeFontSystem.h"

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks draw this line at the same position, in the same dark grey and 13-unit font,
// each onto its own white Target made before timing starts. One goes through drawText and the
// other through cairo_show_text, so the difference is the text path alone. The image is not
// cleared between iterations, so the line is drawn over itself.
constexpr char const* line = "Track 12 - Drum Machine (Quenda) 0.00 dB";

struct Target {
    // Must stay declared before cr, whose initializer uses it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 40);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* face = nullptr;

    Target() {
        quenda_jni::freetype::initFreeType();
        face = quenda_jni::freetype::loadFontFaceWithPath("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, 13);
    }
    ~Target() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        cairo_font_face_destroy(face);
    }
};

void BM_SubpixelDrawText(benchmark::State& state) {
    Target target;
    for (auto _ : state)
        quenda_jni::cairo::drawText(target.cr, line, 1, 4, 26, 0.1, 0.1, 0.1, 1);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target.surface));
}
BENCHMARK(BM_SubpixelDrawText)->Unit(benchmark::kMicrosecond);

void BM_CairoShowTextSubpixel(benchmark::State& state) {
    Target target;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_SUBPIXEL);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_RGB);
    cairo_set_font_options(target.cr, options);
    // The context has taken its own copy of the options.
    cairo_font_options_destroy(options);
    for (auto _ : state) {
        // Set in each iteration because drawText also receives its colour with every call.
        cairo_set_source_rgba(target.cr, 0.1, 0.1, 0.1, 1);
        cairo_move_to(target.cr, 4, 26);
        cairo_show_text(target.cr, line);
        // Completes any pending drawing within the measured time.
        cairo_surface_flush(target.surface);
    }
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target.surface));
}
BENCHMARK(BM_CairoShowTextSubpixel)->Unit(benchmark::kMicrosecond);

} // namespace
