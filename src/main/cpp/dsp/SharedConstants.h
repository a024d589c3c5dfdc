// Process-wide DSP tables shared by samplers, delays, resamplers, envelopes and the time-stretching
// methods: two windowed-sinc interpolation tables, the power-curvature table and the raised-cosine fade
// tables. The interpolation tables are built by static initialisation; init() builds the other two once
// per process. All of them are written before any audio processing and only read afterwards, from any
// thread.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"

#include <cstdint>
#include <emmintrin.h>
#include <utility>

namespace engine::shared_constants {

// A 16-tap windowed-sinc interpolator with 256 phases and linear interpolation between phases.
// A position is a 32-bit fraction of one sample: bits 24-31 pick the phase entry p, bits 8-23 the
// interpolation fraction u; the coefficients are k[j] = h[p][j] + s[p][j] * u.
class fir_interpolation_table {
public:
    static constexpr int TAPS = 16;
    static constexpr int ENTRIES = 256;
    static constexpr int ENTRY_FLOATS = 32; // 16 coefficients, then 16 slopes

    // Throws std::bad_alloc.
    explicit fir_interpolation_table(float cutoff);
    ~fir_interpolation_table();
    fir_interpolation_table(fir_interpolation_table const&) = delete;
    fir_interpolation_table& operator=(fir_interpolation_table const&) = delete;

    void generate();
    int num_entries() const { return ENTRIES; }
    float cutoff() const { return mCutoff; }
    // Entry p: h[p][0..15], then s[p][0..15]; entry 256 carries coefficients only.
    float const* entry(int p) const { return mTable + p * ENTRY_FLOATS; }

    float lookup(unsigned pos, float const* x, int i) const;
    std::pair<float, float> lookupStereo(unsigned pos, float const* a, float const* b, int i) const;
    // Over 16 interleaved stereo frames.
    std::pair<float, float> lookupInterleaved2(unsigned pos, float const* x) const;
    // Over a ring of `size` floats (a power of two): eight groups of four floats at (start + 4g) mod size.
    std::pair<float, float> lookupInterleaved2(unsigned pos, float const* ring, int start, unsigned size) const;
    // Mono over a ring: four groups of four floats at (start + 4g) mod size.
    void lookupWrapped(float* out, unsigned pos, float const* ring, int start, unsigned size) const;
    // Taps from <= j < to only, tap by tap; stored in *out or added to it.
    void maskedLookup(float* out, unsigned pos, float const* x, int i, int from, int to, bool accumulate) const;
    // out[j] += v k[j]
    void accumulateTo(float v, unsigned pos, float* out) const;
    // out[2j] += l k[j], out[2j + 1] += r k[j]
    void accumulateToInterleaved2(float l, float r, unsigned pos, float* out) const;

private:
    float mCutoff;
    float* mTable = nullptr;
};

// A reader's cache of the sample stream it interpolates from: 128 frames per channel from `firstFrame`.
struct fir_read_state {
    static constexpr int CACHE_FRAMES = 128;
    int64_t firstFrame = INT64_MIN; // nothing cached yet
    float cache[2][CACHE_FRAMES] = {};
};

// 65 Kaiser-windowed sinc tables of 1024 phases for resampling at playback steps from below 1 up to 16
// and more: 16 taps for table 0, 32 for tables 1 and 2, 64 for the rest, the cutoff falling by sixteenths
// of an octave with the step. Table t, phase row r starts at float (t << 16) + r * 64.
class fir_interpolation_table2 {
public:
    static constexpr int TABLES = 65;
    static constexpr int PHASES = 1024;
    static constexpr int ROW_FLOATS = 64;
    static constexpr int TABLE_FLOATS = 1 << 16;

    fir_interpolation_table2() { generate(); }
    fir_interpolation_table2(fir_interpolation_table2 const&) = delete;
    fir_interpolation_table2& operator=(fir_interpolation_table2 const&) = delete;

    void generate();
    void generate(int t, float cutoff);

    static int entrySizeForTable(int t) { return t == 0 ? 16 : t <= 2 ? 32 : 64; }
    static int readOffsetForEntrySize(int n) { return 1 - n / 2; }
    static uint32_t index(int t, int r) { return (uint32_t(t) << 16) + uint32_t(r) * ROW_FLOATS; }
    // The table for a playback step (compared as an unsigned number).
    static int tableIndex(SampleTime step);
    // The same by explicit comparisons.
    static int tableIndexRef(SampleTime step);

    float const* row(int t, int r) const { return mData + index(t, r); }

    // Interpolated samples of a stream at pos for a playback step. Stream is the engine's sample stream:
    // lockData()/unlockData() announce a reader, readData(dst, channel, firstFrame, count) copies frames.
    template <typename Stream>
    float lookupMono(Stream* stream, SampleTime pos, SampleTime step, fir_read_state& state) const;
    template <typename Stream>
    std::pair<float, float> lookupStereo(Stream* stream, SampleTime pos, SampleTime step, fir_read_state& state) const;

private:
    // Sum of x[j] c[j] over n taps (a multiple of 16), four lanes at a time; rows are 16-byte aligned.
    static float dot(float const* x, float const* c, int n) {
        __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps();
        for (int j = 0; j < n; j += 8) {
            acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_loadu_ps(x + j), _mm_load_ps(c + j)));
            acc1 = _mm_add_ps(acc1, _mm_mul_ps(_mm_loadu_ps(x + j + 4), _mm_load_ps(c + j + 4)));
        }
        float lanes[4];
        _mm_storeu_ps(lanes, _mm_add_ps(acc0, acc1));
        return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
    }

    template <typename Stream>
    static void fill(Stream* stream, int64_t first, int channels, fir_read_state& state);

    alignas(32) float mData[TABLES * TABLE_FLOATS];
};

// The Kaiser windows (beta 6) of 16, 32 or 64 taps x 1024 phases, each followed by one 0.0. Any other
// size stops the process ("Illegal state: invalid size").
double const* getKaiserWindow(int taps);

// Shared instances, built by static initialisation.
extern fir_interpolation_table sinc_table_default; // cutoff 0.85
extern fir_interpolation_table2 sinc_table_future;

// The half-rate filters' four-lane constant: both allpass branches are averaged, lane by lane.
alignas(16) inline constexpr float halfrate_half[4] = {0.5f, 0.5f, 0.5f, 0.5f};

// A linear ramp over four samples from the previous value to the new one:
// sample k = new × ramp_new_weights[k] + previous × ramp_previous_weights[k] (the envelopes' steps).
alignas(16) inline constexpr float ramp_new_weights[4] = {0.25f, 0.5f, 0.75f, 1.0f};
alignas(16) inline constexpr float ramp_previous_weights[4] = {0.75f, 0.5f, 0.25f, 0.0f};

// Power curves for fades and envelopes: entry [k * 64 + i] is calulatePowerCurvature(i / 63,
// 0.9 (2k / 1023 - 1)).
constexpr int CURVATURE_ROWS = 1024;
constexpr int CURVATURE_POINTS = 64;
extern float CURVATURE_TABLE[CURVATURE_ROWS * CURVATURE_POINTS];

// 511 raised-cosine fade tables of 2048 floats; table m serves the length 4 (m + 1).
constexpr int COSINE_FADE_TABLES = 511;
constexpr int COSINE_FADE_TABLE_FLOATS = 2048;
extern float* COSINE_FADE_TABLE;

// Once per process: the processor detection (ahInit, which also sets the calling thread's floating-point
// mode), then the curvature and cosine fade tables.
void init();
void buildCurvatureLookupTable();
void buildCosineFadeTable();

double getPowerCurvature(double x, double curvature);
// The spelling is the engine's own name for it.
double calulatePowerCurvature(double x, double curvature);
// Null for lengths below 4 or from 2048 on; else the table for floor(length / 4) * 4.
float const* getCosineFadeTable(unsigned length);
unsigned getLengthCompatibleWithCosineFadeTable(unsigned length);

// --- templates ---

template <typename Stream>
void fir_interpolation_table2::fill(Stream* stream, int64_t first, int channels, fir_read_state& state) {
    stream->lockData();
    for (int c = 0; c < channels; ++c)
        stream->readData(state.cache[c], c, first, fir_read_state::CACHE_FRAMES);
    stream->unlockData();
    state.firstFrame = first;
}

template <typename Stream>
float fir_interpolation_table2::lookupMono(Stream* stream, SampleTime pos, SampleTime step,
                                           fir_read_state& state) const {
    int const t = tableIndex(step);
    int const n = entrySizeForTable(t);
    int const r = int((uint64_t(pos) >> 22) & 0x3FF);
    int64_t const b = (pos >> 32) + readOffsetForEntrySize(n);
    if (b < state.firstFrame || b + n > state.firstFrame + fir_read_state::CACHE_FRAMES)
        fill(stream, b, 1, state);
    float const* c = row(t, r);
    return dot(state.cache[0] + (b - state.firstFrame), c, n);
}

template <typename Stream>
std::pair<float, float> fir_interpolation_table2::lookupStereo(Stream* stream, SampleTime pos, SampleTime step,
                                                               fir_read_state& state) const {
    int const t = tableIndex(step);
    int const n = entrySizeForTable(t);
    int const r = int((uint64_t(pos) >> 22) & 0x3FF);
    int64_t const b = (pos >> 32) + readOffsetForEntrySize(n);
    if (b < state.firstFrame || b + n > state.firstFrame + fir_read_state::CACHE_FRAMES)
        fill(stream, b, 2, state);
    float const* c = row(t, r);
    int64_t const offset = b - state.firstFrame;
    return {dot(state.cache[0] + offset, c, n), dot(state.cache[1] + offset, c, n)};
}

} // namespace engine::shared_constants
