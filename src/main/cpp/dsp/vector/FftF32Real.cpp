/*
 * Owns the transform spec and its aligned work buffer for one FFT size.
 */
#include "src/main/include/engine/vector/FftF32Real.h"

#include <new>
#include <stdexcept>

namespace engine {

fftF32Real::fftF32Real(uint32_t order_) : order(order_) {
    if (order_ > uint32_t(vecmath::RealFft::MAX_ORDER))
        throw std::length_error("fftF32Real: unsupported order");
    spec = vecmath::RealFft::create(int(order_), vecmath::FFT_DIV_INV_BY_N);
    workBuffer = vecmath::allocateAligned(spec->workBufferBytes());
    if (workBuffer == nullptr) {
        // The destructor does not run when a constructor throws, so the spec has to be released
        // here.
        delete spec;
        throw std::bad_alloc();
    }
}

fftF32Real::~fftF32Real() {
    vecmath::freeAligned(workBuffer);
    delete spec;
}

} // namespace engine
