// FFTW plans fixed for a whole run, and for later runs: the wisdom file named by QUENDA_FFTW_WISDOM
// (default /tmp/quenda-bench-fftwf.wisdom) is read before the first plan and written back after each
// one, so FFTW_MEASURE times the candidate algorithms once per size and every benchmark function call
// (Google Benchmark calls each several times) and every later run executes the same plan, instead of
// one measured anew each time on a machine whose load moves.
#pragma once

#include <fftw3.h>

#include <cstdlib>

namespace fftwplans {

inline char const* wisdomFile() {
    char const* path = std::getenv("QUENDA_FFTW_WISDOM");
    return path != nullptr && *path != '\0' ? path : "/tmp/quenda-bench-fftwf.wisdom";
}

inline void readWisdomOnce() {
    static bool const read = [] {
        fftwf_import_wisdom_from_filename(wisdomFile());
        return true;
    }();
    (void)read;
}

// Planning overwrites the arrays: fill them afterwards.
inline fftwf_plan r2c(int n, float* in, fftwf_complex* out) {
    readWisdomOnce();
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    fftwf_export_wisdom_to_filename(wisdomFile());
    return plan;
}

inline fftwf_plan c2r(int n, fftwf_complex* in, float* out) {
    readWisdomOnce();
    fftwf_plan plan = fftwf_plan_dft_c2r_1d(n, in, out, FFTW_MEASURE);
    fftwf_export_wisdom_to_filename(wisdomFile());
    return plan;
}

} // namespace fftwplans
