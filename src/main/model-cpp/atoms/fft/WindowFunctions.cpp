#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"

#include "base/core/ProcessStart.h"

#include <cmath>

namespace mvr::common_atoms {

float tables[WINDOW_TABLE_COUNT * WINDOW_BLOCK_FLOATS];

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;

enum class Kind { Constant, Zero, Triangle, Parabola, Hanning, CosineSum, Kaiser };

constexpr int MAX_COSINE_TERMS = 10;

struct Window {
    Kind kind;
    int count;                             // coefficients used
    double coefficients[MAX_COSINE_TERMS]; // the cosine sum's c0, c1, ...; for Kaiser, alpha
};

Window const WINDOWS[WINDOW_TABLE_COUNT] = {
    {Kind::Constant, 0, {}},
    {Kind::Zero, 0, {}},
    {Kind::Triangle, 0, {}},
    {Kind::Parabola, 0, {}},
    {Kind::Hanning, 0, {}},
    {Kind::CosineSum, 2, {0.54, -0.46}},
    {Kind::CosineSum, 3, {0.375, -0.5, 0.125}},
    {Kind::CosineSum, 4, {0.3125, -0.46875, 0.1875, -0.03125}},
    {Kind::CosineSum, 3, {0.40897, -0.5, 0.09103}},
    {Kind::Kaiser, 1, {3}},
    {Kind::CosineSum, 3, {0.4243801, -0.4973406, 0.0782793}},
    {Kind::CosineSum, 4, {0.338946, -0.481973, 0.161054, -0.018027}},
    {Kind::CosineSum, 4, {0.35875, -0.48829, 0.14128, -0.01168}},
    {Kind::CosineSum, 4, {0.355768, -0.487396, 0.144232, -0.012604}},
    {Kind::Kaiser, 1, {4}},
    {Kind::CosineSum, 4, {0.3635819, -0.4891775, 0.1365995, -0.0106411}},
    {Kind::Kaiser, 1, {5}},
    {Kind::CosineSum, 3, {0.26526, -0.5, 0.23474}},
    {Kind::CosineSum, 3, {0.28235, -0.52105, 0.19659}},
    {Kind::CosineSum, 3, {0.2810639, -0.5208972, 0.1980399}},
    {Kind::CosineSum, 4, {0.21706, -0.42103, 0.28294, -0.07897}},
    {Kind::CosineSum, 5, {0.1881, -0.36923, 0.28702, -0.13077, 0.02488}},
    {Kind::CosineSum, 4, {0.241906, -0.460841, 0.255381, -0.041872}},
    {Kind::CosineSum, 4, {1.0, -1.912510941, 1.079173272, -0.1832630879}},
    {Kind::CosineSum, 4, {1.0, -1.90796, 1.07349, -0.18199}},
    {Kind::CosineSum, 5, {1.0, -1.93, 1.29, -0.388, 0.028}},
    {Kind::CosineSum, 5, {0.209671, -0.407331, 0.281225, -0.092669, 0.0091036}},
    {Kind::CosineSum, 5, {1.0, -1.942604, 1.340318, -0.440811, 0.043097}},
    {Kind::CosineSum, 5, {1.0, -1.9383379, 1.3045202, -0.402827, 0.0350665}},
    {Kind::CosineSum, 6, {1.0, -1.9575375, 1.4780705, -0.6367431, 0.1228389, -0.0066288}},
    {Kind::CosineSum, 7, {1.0, -1.96760033, 1.57983607, -0.81123644, 0.22583558, -0.02773848, 0.0009036}},
    {Kind::CosineSum, 8, {1.0, -1.97441842, 1.65409888, -0.95788186, 0.3367342, -0.06364621, 0.00521942, -0.00010599}},
    {Kind::CosineSum,
     9,
     {1.0, -1.97928042, 1.710288951, -1.081629853, 0.448734314, -0.112376628, 0.015122992, -0.000871252, 0.000011896}},
    {Kind::CosineSum,
     10,
     {1.0, -1.98298997309, 1.75556083063, -1.19037717712, 0.56155440797, -0.17296769663, 0.03233247087, -0.00324954578,
      0.0001380104, -0.00000132725}},
};

// I0 by its power series, summed until a term falls below 1e-22 of the sum.
double besselI0(double z) {
    double sum = 1, term = 1;
    for (int m = 1; sum * 1e-22 <= term; ++m) {
        double f = z / (2.0 * m);
        term *= f * f;
        sum += term;
    }
    return sum;
}

// Value n of the 65,536-point window; cosines[k] is cos(k theta) for its theta.
double sample(Window const& w, double theta, double x, double const* cosines, double kaiserDenominator) {
    switch (w.kind) {
    case Kind::Constant:
        return 1;
    case Kind::Zero:
        return 0;
    case Kind::Triangle:
        return x <= 1 ? x : 2 - x;
    case Kind::Parabola:
        return (1 - x) * (x - 1) + 1;
    case Kind::Hanning: {
        double c = std::cos((theta - PI) / 2);
        return c * c;
    }
    case Kind::CosineSum: {
        double sum = 0;
        for (int k = 0; k < w.count; ++k)
            sum += w.coefficients[k] * cosines[k];
        return sum;
    }
    case Kind::Kaiser:
        return besselI0(PI * w.coefficients[0] * std::sqrt(1 - (x - 1) * (x - 1))) / kaiserDenominator;
    }
    return 0;
}

// Only the 65,536-point windows are evaluated: theta = 2 pi n / N and x = 2 n / N of point n of a smaller
// window of 2^k points are, bit for bit, those of point n 2^(16 - k) of the largest one (the scaling is by
// a power of two), so the smaller tables are every 2^(16 - k)-th value of it. The cosines of a run of
// points are shared by all cosine sums, and each block is written in order.
void fill() {
    constexpr int SIZE = 1 << MAX_WINDOW_ORDER;
    constexpr int RUN = 512;
    double kaiserDenominators[WINDOW_TABLE_COUNT] = {};
    for (int w = 0; w < WINDOW_TABLE_COUNT; ++w)
        if (WINDOWS[w].kind == Kind::Kaiser)
            kaiserDenominators[w] = besselI0(PI * WINDOWS[w].coefficients[0]);
    static double cosines[RUN][MAX_COSINE_TERMS];
    for (int first = 0; first < SIZE; first += RUN) {
        for (int i = 0; i < RUN; ++i)
            for (int k = 0; k < MAX_COSINE_TERMS; ++k)
                cosines[i][k] = std::cos(double(k) * (TWO_PI * (first + i) / SIZE));
        for (int w = 0; w < WINDOW_TABLE_COUNT; ++w) {
            float* largest = tables + size_t(w) * WINDOW_BLOCK_FLOATS + windowOffset(MAX_WINDOW_ORDER);
            // x and (x - 1)^2 are exact here, so a Kaiser window is symmetric bit for bit: its second half
            // (the costly Bessel series) is the first one mirrored.
            bool const mirrored = WINDOWS[w].kind == Kind::Kaiser;
            for (int i = 0; i < RUN; ++i) {
                int const n = first + i;
                largest[n] = mirrored && n > SIZE / 2 ? largest[SIZE - n]
                                                      : float(sample(WINDOWS[w], TWO_PI * n / SIZE, 2.0 * n / SIZE,
                                                                     cosines[i], kaiserDenominators[w]));
            }
        }
    }
    for (int w = 0; w < WINDOW_TABLE_COUNT; ++w) {
        float* block = tables + size_t(w) * WINDOW_BLOCK_FLOATS;
        for (int order = MAX_WINDOW_ORDER - 1; order >= MIN_WINDOW_ORDER; --order) {
            float* table = block + windowOffset(order);
            int const stride = 1 << (MAX_WINDOW_ORDER - order);
            for (int n = 0; n < (1 << order); ++n)
                table[n] = block[size_t(n) * size_t(stride)];
        }
    }
}

struct WindowTablesAtStart {
    WindowTablesAtStart() { fill(); }
};

WindowTablesAtStart const windowTablesAtStart QUENDA_AT_PROCESS_START(19);

} // namespace

// Audio thread: a lookup only.
float const* getWindowFunction(mvr::core::WindowFunctionEnum window, int order) {
    int ordinal = int(window);
    if (ordinal < 0 || ordinal >= WINDOW_TABLE_COUNT)
        ordinal = 1;
    int k = order < MIN_WINDOW_ORDER ? MIN_WINDOW_ORDER : (order > MAX_WINDOW_ORDER ? MAX_WINDOW_ORDER : order);
    return tables + size_t(ordinal) * WINDOW_BLOCK_FLOATS + windowOffset(k);
}

} // namespace mvr::common_atoms
