// Coefficients and state of a stereo polyphase IIR half-band filter, for the 2x resampling processors
// and the time-stretching grains, which run its sections at the low rate as the first-order allpass
// y = a (x - y1) + x1 on four lanes (left and right through branch A, left and right through branch B).
// The layout is fixed: the previous-input vector, six sections {y1, coefficients, x1}, the order.
#pragma once

#include <cstdint>

namespace engine {

class alignas(16) StereoPolyphaseIIRFilter {
public:
    struct Section {
        float y1[4];
        float coefficients[4]; // (A_i, A_i, B_i, B_i)
        float x1[4];
    };

    StereoPolyphaseIIRFilter() { initCoefficients(4, false); }

    // Orders 1-6; 0 keeps no sections; orders above 6 are not supported and run as order 1.
    void initCoefficients(unsigned order, bool steep);
    // Section i gets the lanes (a[i], a[i], b[i], b[i]) for i below the order.
    void setCoefficients(float const* a, float const* b);
    // Zeroes x1 and y1 of the sections in use and the previous input.
    void reset();
    // Continues from other's state (x1, y1, previous input) without a click; coefficients stay.
    void takeOver(StereoPolyphaseIIRFilter const& other);

    float previousInput[4] = {};
    Section sections[6] = {};
    uint32_t order = 0;
};

} // namespace engine
