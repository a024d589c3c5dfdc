/*
 * Builds and reads the lookup tables for fractional-position interpolation, rate conversion,
 * curved ramps and cosine fades. A fir_interpolation_table stores windowed sinc coefficients with
 * their differences to the next phase, and its lookups share one scheme: split the position,
 * interpolate the coefficients, then sum 16 products. fir_interpolation_table2 holds one table per
 * range of playback steps, each with a lower cutoff, chosen by tableIndex(). init() fills the
 * curvature and fade tables once and has to run before their getters give useful results.
 */
#include "src/main/cpp/dsp/SharedConstants.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "src/main/cpp/dsp/FirDesign.h"
#include "src/main/cpp/dsp/ProcessorFeatures.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <mutex>
#include <new>

namespace engine::shared_constants {

namespace {

constexpr double PI = 3.14159265358979323846;

// --- fir_interpolation_table helpers ---

// Position -> entry p and fraction u.
inline int entryOf(unsigned pos) {
    // The position is a fraction of a sample in units of 2^-32. The top 8 bits choose the entry:
    // 0x80000000, half a sample, gives entry 128.
    return int(pos >> 24);
}
inline float fractionOf(unsigned pos) {
    // The next 16 bits, left unscaled from 0 to 65535 because the stored differences are already
    // divided by 65536. The lowest 8 bits are dropped.
    return float((pos >> 8) & 0xFFFF);
}

// The four coefficient vectors of a position.
struct Coefficients {
    __m128 k[4];
};

inline Coefficients coefficientsAt(float const* table, unsigned pos) {
    // The first 16 floats of an entry are the coefficients, the next 16 their differences. The
    // aligned loads rely on the table's 32-byte alignment.
    float const* e = table + entryOf(pos) * fir_interpolation_table::ENTRY_FLOATS;
    __m128 const u = _mm_set1_ps(fractionOf(pos));
    Coefficients c;
    for (int g = 0; g < 4; ++g)
        c.k[g] = _mm_add_ps(_mm_load_ps(e + 4 * g), _mm_mul_ps(_mm_load_ps(e + 16 + 4 * g), u));
    return c;
}

inline float horizontalSum(__m128 v) {
    float lanes[4];
    _mm_storeu_ps(lanes, v);
    return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
}

// Two interleaved stereo frames (L R L R) times coefficients (k0, k1) -> accumulates per channel.
inline __m128 spreadPair(__m128 k, int half) {
    // half 0: (k0, k0, k1, k1); half 1: (k2, k2, k3, k3)
    return half == 0 ? _mm_unpacklo_ps(k, k) : _mm_unpackhi_ps(k, k);
}

// --- Kaiser windows ---

double besselI0(double x) {
    // Power series in which each term is the previous one times q / k^2. For x = 6, q is 9 and the
    // terms run 1, 9, 20.25, 20.25, 11.39 and so on. The loop ends once a term is too small to
    // change the double sum.
    double sum = 1, term = 1;
    double const q = x * x / 4;
    for (int k = 1; k < 100; ++k) {
        term *= q / (double(k) * double(k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

struct KaiserWindow {
    explicit KaiserWindow(int taps) : points(taps * 1024), values(new double[size_t(taps) * 1024 + 1]) {
        double const denominator = besselI0(6.0);
        for (int n = 0; n < points; ++n) {
            // Maps the points onto -1 to 1. Rounding could push 1 - r * r slightly below zero,
            // which the fmax keeps away from the square root.
            double const r = 2.0 * n / double(points - 1) - 1.0;
            values[n] = besselI0(6.0 * std::sqrt(std::fmax(0.0, 1.0 - r * r))) / denominator;
        }
        // One slot beyond the window, included in the allocation: 16 taps give 16384 points and a
        // zero at index 16384.
        values[points] = 0.0;
    }
    int points;
    double* values; // lives as long as the process
};

} // namespace

// --- fir_interpolation_table ---

fir_interpolation_table::fir_interpolation_table(float cutoff) : mCutoff(cutoff) {
    void* block = nullptr;
    // One row more than ENTRIES, so that the last entry also has a successor to take its
    // differences from.
    size_t const bytes = size_t(ENTRIES + 1) * ENTRY_FLOATS * sizeof(float);
    if (posix_memalign(&block, 32, bytes) != 0 || block == nullptr)
        throw std::bad_alloc();
    mTable = static_cast<float*>(block);
    std::memset(mTable, 0, bytes);
    generate();
}

fir_interpolation_table::~fir_interpolation_table() {
    std::free(mTable);
}

void fir_interpolation_table::generate() {
    double const c = mCutoff;
    for (int p = 0; p <= ENTRIES; ++p) {
        float* e = mTable + p * ENTRY_FLOATS;
        for (int j = 0; j < TAPS; ++j) {
            // Tap 7 is the centre: at p = 0 its t is 0 and the sinc takes its limit 1, while at p
            // = 128 taps 7 and 8 lie half a sample to either side.
            double const t = 7.0 - j + p / 256.0;
            double const w = symmetricBlackman(t, 16);
            double const x = t * c;
            e[j] = float(x == 0 ? c * w : std::sin(PI * x) / (PI * x) * c * w);
        }
    }
    // A second pass, because each difference needs the finished coefficients of the following row.
    for (int p = 0; p < ENTRIES; ++p) {
        float* e = mTable + p * ENTRY_FLOATS;
        float const* next = e + ENTRY_FLOATS;
        for (int j = 0; j < TAPS; ++j)
            e[TAPS + j] = (next[j] - e[j]) * (1.0f / 65536.0f);
    }
}

// Reads x[i] to x[i + 15] and returns the signal at i + 7 + pos / 2^32, as tap 7 is the centre.
float fir_interpolation_table::lookup(unsigned pos, float const* x, int i) const {
    Coefficients const c = coefficientsAt(mTable, pos);
    __m128 acc = _mm_setzero_ps();
    for (int g = 0; g < 4; ++g)
        acc = _mm_add_ps(acc, _mm_mul_ps(c.k[g], _mm_loadu_ps(x + i + 4 * g)));
    return horizontalSum(acc);
}

std::pair<float, float> fir_interpolation_table::lookupStereo(unsigned pos, float const* a, float const* b,
                                                              int i) const {
    Coefficients const c = coefficientsAt(mTable, pos);
    __m128 accA = _mm_setzero_ps(), accB = _mm_setzero_ps();
    for (int g = 0; g < 4; ++g) {
        accA = _mm_add_ps(accA, _mm_mul_ps(c.k[g], _mm_loadu_ps(a + i + 4 * g)));
        accB = _mm_add_ps(accB, _mm_mul_ps(c.k[g], _mm_loadu_ps(b + i + 4 * g)));
    }
    return {horizontalSum(accA), horizontalSum(accB)};
}

namespace {

// Sums (L, R) of eight groups of four interleaved floats (two frames each) against the coefficients.
template <typename GroupAt>
std::pair<float, float> interleavedSum(Coefficients const& c, GroupAt groupAt) {
    __m128 acc = _mm_setzero_ps(); // (L, R, L, R)
    for (int g = 0; g < 8; ++g)
        acc = _mm_add_ps(acc, _mm_mul_ps(spreadPair(c.k[g / 2], g % 2), _mm_loadu_ps(groupAt(g))));
    // Each vector held two frames, so lanes 0 and 2 are both left and lanes 1 and 3 both right.
    float lanes[4];
    _mm_storeu_ps(lanes, acc);
    return {lanes[0] + lanes[2], lanes[1] + lanes[3]};
}

} // namespace

std::pair<float, float> fir_interpolation_table::lookupInterleaved2(unsigned pos, float const* x) const {
    return interleavedSum(coefficientsAt(mTable, pos), [x](int g) { return x + 4 * g; });
}

std::pair<float, float> fir_interpolation_table::lookupInterleaved2(unsigned pos, float const* ring, int start,
                                                                    unsigned size) const {
    // `size` counts floats and must be a power of two. The index wraps per group of four, not per
    // float, so a group must not straddle the end unless the ring repeats its first floats there.
    // With size 1024 and start 1020, group 0 reads 1020 to 1023 and group 1 starts at 0.
    unsigned const mask = size - 1;
    return interleavedSum(coefficientsAt(mTable, pos),
                          [=](int g) { return ring + ((unsigned(start) + 4u * unsigned(g)) & mask); });
}

void fir_interpolation_table::lookupWrapped(float* out, unsigned pos, float const* ring, int start,
                                            unsigned size) const {
    Coefficients const c = coefficientsAt(mTable, pos);
    unsigned const mask = size - 1;
    __m128 acc = _mm_setzero_ps();
    for (int g = 0; g < 4; ++g)
        acc = _mm_add_ps(acc, _mm_mul_ps(c.k[g], _mm_loadu_ps(ring + ((unsigned(start) + 4u * unsigned(g)) & mask))));
    *out = horizontalSum(acc);
}

// Sums only taps from <= j < to, clipped to the filter, and does not touch samples outside them,
// which suits the edges of a signal. The weights are not rescaled for the taps left out. An empty
// range writes 0, or leaves *out unchanged when accumulating.
void fir_interpolation_table::maskedLookup(float* out, unsigned pos, float const* x, int i, int from, int to,
                                           bool accumulate) const {
    float const* e = mTable + entryOf(pos) * ENTRY_FLOATS;
    float const u = fractionOf(pos);
    float sum = 0;
    for (int j = from < 0 ? 0 : from; j < to && j < TAPS; ++j)
        sum += (e[j] + e[TAPS + j] * u) * x[i + j];
    if (accumulate)
        *out += sum;
    else
        *out = sum;
}

// The reverse of lookup(): spreads one value over 16 consecutive outputs. It adds to what is
// there, so the caller clears the buffer first.
void fir_interpolation_table::accumulateTo(float v, unsigned pos, float* out) const {
    Coefficients const c = coefficientsAt(mTable, pos);
    __m128 const vv = _mm_set1_ps(v);
    for (int g = 0; g < 4; ++g)
        _mm_storeu_ps(out + 4 * g, _mm_add_ps(_mm_loadu_ps(out + 4 * g), _mm_mul_ps(vv, c.k[g])));
}

void fir_interpolation_table::accumulateToInterleaved2(float l, float r, unsigned pos, float* out) const {
    Coefficients const c = coefficientsAt(mTable, pos);
    __m128 const lr = _mm_setr_ps(l, r, l, r);
    for (int g = 0; g < 8; ++g)
        _mm_storeu_ps(out + 4 * g,
                      _mm_add_ps(_mm_loadu_ps(out + 4 * g), _mm_mul_ps(lr, spreadPair(c.k[g / 2], g % 2))));
}

// --- fir_interpolation_table2 ---

double const* getKaiserWindow(int taps) {
    // The first call builds all three windows, whichever size it asks for; later calls only return
    // pointers.
    static KaiserWindow const w16(16), w32(32), w64(64);
    switch (taps) {
    case 16:
        return w16.values;
    case 32:
        return w32.values;
    case 64:
        return w64.values;
    default:
        QUENDA_ILLEGAL_STATE("invalid size");
    }
}

void fir_interpolation_table2::generate() {
    // The cutoff is the reciprocal of the table's step: i = 1, j = 8 gives table 24 with 16 / 48,
    // for a step of 3. Table 64 covers steps from 16 up.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 16; ++j)
            generate(16 * i + j, 16.0f / float((j + 16) << i));
    generate(64, 0.0625f);
}

void fir_interpolation_table2::generate(int t, float cutoff) {
    int const n = entrySizeForTable(t);
    int const centre = n / 2 - 1;
    double const* w = getKaiserWindow(n);
    double const c = cutoff;
    float* table = mData + index(t, 0);
    std::memset(table, 0, TABLE_FLOATS * sizeof(float));
    // Along a row the sinc argument falls by the cutoff from tap to tap: sin(pi x) follows by rotating
    // (sin, cos) by pi * cutoff instead of one sine per coefficient (the drift over 64 taps stays far
    // below float precision).
    double const stepSin = std::sin(PI * c), stepCos = std::cos(PI * c);
    for (int i = 0; i < PHASES; ++i) {
        float* rowData = table + i * ROW_FLOATS;
        // The sine and cosine start afresh for each phase, so rotation error cannot build up
        // beyond one row.
        double const x0 = c * (i / 1024.0 + centre);
        double s = std::sin(PI * x0), co = std::cos(PI * x0);
        for (int j = 0; j < n; ++j) {
            // Computed directly rather than by rotation, so that it is exactly 0 at the centre tap
            // of phase 0 and the division is avoided there.
            double const x = c * (i / 1024.0 + centre - j);
            double const sinc = x == 0 ? 1.0 : s / (PI * x);
            rowData[j] = float(c * w[(n - 1 - j) * 1024 + i] * sinc);
            // Held in a temporary because the new cosine still needs the old sine.
            double const nextS = s * stepCos - co * stepSin;
            co = co * stepCos + s * stepSin;
            s = nextS;
        }
    }
}

int fir_interpolation_table2::tableIndex(SampleTime step) {
    uint64_t const s = uint64_t(step);
    // Steps below 1 use table 0 with its cutoff of 1. Returning here also keeps zero away from
    // __builtin_clzll, whose result is undefined for it.
    if (s < (uint64_t(1) << 32))
        return 0;
    int const leading = 63 - __builtin_clzll(s);
    int const octave = leading - 32;
    if (octave > 3)
        return 64;
    // The four bits below the leading one select the sixteenth within the octave, rounding down. A
    // step of 2.5 has octave 1 and m = 4, which gives table 20 with cutoff 0.4.
    int const m = int((s >> (leading - 4)) & 0xF);
    return 16 * octave + m;
}

// Finds the same index as tableIndex() by searching the grid instead of reading bits.
int fir_interpolation_table2::tableIndexRef(SampleTime step) {
    uint64_t const s = uint64_t(step);
    uint64_t const one = uint64_t(1) << 32;
    if (s < one)
        return 0;
    if (s >= 16 * one)
        return 64;
    // The largest grid point (16 + m) / 16 * 2^k not above the step.
    for (int k = 3; k >= 0; --k)
        for (int m = 15; m >= 0; --m)
            if (s >= (uint64_t(16 + m) << (28 + k)))
                return 16 * k + m;
    return 0;
}

// --- Curvature and fade tables ---

float CURVATURE_TABLE[CURVATURE_ROWS * CURVATURE_POINTS];
float* COSINE_FADE_TABLE = nullptr;

double calulatePowerCurvature(double x, double curvature) {
    // The factor 1.4427 turns the natural logarithm into roughly a base-2 one, so curvature -0.5
    // gives an exponent near 2 and x = 0.5 maps to about 0.25; +0.5 mirrors this to 0.75. The
    // curvature must lie strictly between -1 and 1, as the logarithm diverges at the ends.
    if (curvature < 0)
        return float(std::pow(x, -1.4427 * std::log((curvature + 1) / 2)));
    if (curvature > 0)
        return 1 - std::pow(1 - x, -1.4427 * std::log((1 - curvature) / 2));
    return x < 0 ? 0.0 : x > 1 ? 1.0 : x;
}

double getPowerCurvature(double x, double curvature) {
    if (x == 0 || x == 1 || curvature == 0)
        return x;
    // 66060288 is 63 * 2^20: the upper bits give the segment and the lower 20 the position in it.
    // x = 0.5 gives segment 31 and u = 0.5. The range checks below keep row[i + 1] within the row.
    int64_t const c = int64_t(x * 66060288.0);
    if (c <= 0)
        return 0;
    if (c > 66060287)
        return 1;
    // Maps curvature -0.9 to 0.9 onto rows 0 to 1023, clamping beyond. The row is truncated, not
    // interpolated: 0.45 gives 767.25 and uses row 767.
    int64_t k = int64_t((curvature / 1.8 + 0.5) * 1023);
    k = k < 0 ? 0 : k > 1023 ? 1023 : k;
    int64_t const i = c >> 20;
    double const u = double(c & 0xFFFFF) / 1048576.0;
    float const* row = CURVATURE_TABLE + k * CURVATURE_POINTS;
    return row[i] * (1 - u) + row[i + 1] * u;
}

void buildCurvatureLookupTable() {
    for (int k = 0; k < CURVATURE_ROWS; ++k)
        for (int i = 0; i < CURVATURE_POINTS; ++i)
            CURVATURE_TABLE[k * CURVATURE_POINTS + i] =
                float(calulatePowerCurvature(i / 63.0, 0.9 * (2.0 * k / 1023.0 - 1.0)));
}

void buildCosineFadeTable() {
    // An existing block is refilled in place, so pointers handed out earlier stay valid.
    if (COSINE_FADE_TABLE == nullptr) {
        void* block = nullptr;
        size_t const bytes = size_t(COSINE_FADE_TABLES) * COSINE_FADE_TABLE_FLOATS * sizeof(float);
        if (posix_memalign(&block, 32, bytes) != 0 || block == nullptr)
            throw std::bad_alloc();
        COSINE_FADE_TABLE = static_cast<float*>(block);
    }
    for (int m = 0; m < COSINE_FADE_TABLES; ++m) {
        float* table = COSINE_FADE_TABLE + size_t(m) * COSINE_FADE_TABLE_FLOATS;
        // Table m ramps over 4 * (m + 1) samples and then stays at 1. Dividing by length + 1
        // leaves out both end values: a length of 4 runs from about 0.095 to 0.905.
        int const length = 4 * (m + 1);
        for (int j = 0; j < COSINE_FADE_TABLE_FLOATS; ++j)
            table[j] = j < length ? float(0.5 * (1 - std::cos(PI * (j + 1) / (length + 1)))) : 1.0f;
    }
}

float const* getCosineFadeTable(unsigned length) {
    if (length < 4 || length >= 2048 || COSINE_FADE_TABLE == nullptr)
        return nullptr;
    // Rounds down to a multiple of 4: length 10 gets the 8-sample fade. Callers can obtain the
    // matching length from getLengthCompatibleWithCosineFadeTable().
    return COSINE_FADE_TABLE + size_t(length / 4 - 1) * COSINE_FADE_TABLE_FLOATS;
}

unsigned getLengthCompatibleWithCosineFadeTable(unsigned length) {
    if (length < 4)
        return 4;
    if (length >= 2044)
        return 2044;
    return length / 4 * 4;
}

void init() {
    static std::once_flag once;
    // If an allocation throws, the flag stays unset and the next call tries again. The
    // floating-point mode set by ahInit() applies only to the thread that runs this.
    std::call_once(once, [] {
        ahInit();
        buildCurvatureLookupTable();
        buildCosineFadeTable();
    });
}

// Its constructor fills the table, so it does not depend on init(). The cutoff lies at 0.85 of the
// Nyquist frequency.
fir_interpolation_table sinc_table_default QUENDA_AT_PROCESS_START(15)(0.85f);
fir_interpolation_table2 sinc_table_future QUENDA_AT_PROCESS_START_AFTER(15, 1);

} // namespace engine::shared_constants
