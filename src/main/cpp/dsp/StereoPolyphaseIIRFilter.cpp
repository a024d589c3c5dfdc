/*
 * Loads half-band coefficients into the filter sections and clears, or copies from another filter,
 * the running state. The section count is fixed first, because the coefficient, reset and takeover
 * loops all stop at it.
 */
#include "src/main/cpp/dsp/StereoPolyphaseIIRFilter.h"

#include "src/main/cpp/dsp/HalfbandCoefficients.h"

#include <cstring>

namespace engine {

void StereoPolyphaseIIRFilter::initCoefficients(unsigned order_, bool steep) {
    // Must precede the two calls below: with a stale order they would fill and clear the wrong
    // number of sections.
    order = halfband::sectionCount(order_);
    setCoefficients(halfband::branchA(order_, steep), halfband::branchB(order_, steep));
    reset();
}

void StereoPolyphaseIIRFilter::setCoefficients(float const* a, float const* b) {
    for (unsigned i = 0; i < order && i < halfband::MAX_ORDER; ++i) {
        float* c = sections[i].coefficients;
        c[0] = c[1] = a[i];
        c[2] = c[3] = b[i];
    }
}

void StereoPolyphaseIIRFilter::reset() {
    for (unsigned i = 0; i < order && i < halfband::MAX_ORDER; ++i) {
        std::memset(sections[i].x1, 0, sizeof sections[i].x1);
        std::memset(sections[i].y1, 0, sizeof sections[i].y1);
    }
    std::memset(previousInput, 0, sizeof previousInput);
}

// The loop runs to this filter's own order, so other's further sections are not copied.
void StereoPolyphaseIIRFilter::takeOver(StereoPolyphaseIIRFilter const& other) {
    for (unsigned i = 0; i < order && i < halfband::MAX_ORDER; ++i) {
        std::memcpy(sections[i].x1, other.sections[i].x1, sizeof sections[i].x1);
        std::memcpy(sections[i].y1, other.sections[i].y1, sizeof sections[i].y1);
    }
    std::memcpy(previousInput, other.previousInput, sizeof previousInput);
}

} // namespace engine
