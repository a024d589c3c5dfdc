// The onset finder's four-band split: a 257-tap FIR per band, run by 8192-point FFT overlap-save with a
// hop of 7936 samples (one forward transform per segment, one product and inverse transform per band).
//
// Band 0 is the low-pass L_200, bands 1 to 3 the differences L_800 - L_200, L_2000 - L_800 and
// L_5000 - L_2000 of the windowed sinc kernels L_f (factor f / fs, so L_f's nominal cut-off is f / 2).
// Each kernel is centred on tap 128: the band signals lag the input by 128 samples.
//
// Made once (the FFT, the kernel spectra and the scratch buffers are allocated here and in design());
// process() allocates nothing. One thread at a time.
#pragma once

#include "src/main/include/engine/vector/AlignedArrays.h"
#include "src/main/include/engine/vector/FftF32Real.h"

#include <cstdint>

namespace analysis {

class BandSplitter {
public:
    static constexpr unsigned BANDS = 4;
    static constexpr unsigned KERNEL_LENGTH = 257;
    static constexpr unsigned FFT_ORDER = 13;
    static constexpr unsigned FFT_SIZE = 1u << FFT_ORDER;
    static constexpr unsigned HISTORY = KERNEL_LENGTH - 1;
    static constexpr unsigned HOP = FFT_SIZE - HISTORY;
    // The smallest block process() can filter: its first segment takes HOP samples of the block itself.
    static constexpr unsigned MIN_BLOCK = HOP;

    BandSplitter();

    // The windowed kernel of a band at the sample rate fs: KERNEL_LENGTH taps.
    static void designKernel(unsigned band, float fs, float* taps);
    // Stores the spectra of the four kernels for fs.
    void design(float fs);

    // Filters one block of `length` samples (at least MIN_BLOCK) into the four band arrays (length
    // samples each). `previous` and `next` are the neighbouring blocks of the same length, or null for
    // silence: the filter state comes from the end of `previous`.
    void process(float const* previous, float const* block, float const* next, unsigned length, float* const* bands);

private:
    engine::fftF32Real mFft;
    engine::float_array mKernelSpectra[BANDS]; // 2 x FFT_SIZE floats each, Perm layout, upper half zero
    engine::float_array mSegment;              // FFT_SIZE input samples
    engine::float_array mSpectrum;             // 2 x FFT_SIZE
    engine::float_array mProduct;              // 2 x FFT_SIZE
    engine::float_array mFiltered;             // FFT_SIZE
};

} // namespace analysis
