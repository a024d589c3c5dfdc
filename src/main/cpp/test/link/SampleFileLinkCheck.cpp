// A small program over the engine library's sample files, vector maths and FFT, as the analysis host
// uses them. It is never run: the build checks that its dynamic section names no X11 or xcb library.
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/include/engine/vector/FftF32Real.h"

#include <vector>

int main(int argc, char**) {
    engine::fftF32Real fft(4);
    std::vector<float> in(16, float(argc)), out(32, 0.0f);
    fft.FFTfwdPerm(in.data(), out.data());
    engine::WaveSampleFile file;
    return int(out[0]) + int(file.sampleDataSize());
}
