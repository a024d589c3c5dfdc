// The passes of the real FFT (RealFft.cpp), shared by the portable and the AVX2 forms.
// Complex arrays are interleaved (re, im) floats; M is the complex length (N / 2).
#pragma once

namespace vecmath::detail {

bool haveAvx2Fma();

// AVX2+FMA kernels (FftKernelsAvx2.cpp); call only when haveAvx2Fma().
// First radix-4 pass (stride 1) over n = M points, n a multiple of 16, twiddles grouped by four bins.
void avx2PassFirst(float const* x, float* y, int n, float const* tw, bool inverse);
// Radix-4 pass of length n and stride s (a multiple of 4), twiddles per bin.
void avx2PassRadix4(float const* x, float* y, int n, int s, float const* tw, bool inverse);
// Closing radix-2 pass, stride s (a multiple of 4).
void avx2PassRadix2(float const* x, float* y, int s);
// Split pass over the bin pairs (k, M - k), 1 <= k < M / 2 (see splitPairs below).
void avx2Split(float const* z, float* dst, int m, float const* w, float half, bool pack);
void avx2Merge(float const* src, float* z, int m, float const* w, float c, bool pack);

// The split of one bin pair: from Z[k] and Z[M-k] to X[k] and X[M-k].
//   E = (Z[k] + conj Z[M-k]) / 2, O = -i (Z[k] - conj Z[M-k]) / 2,
//   X[k] = E + W^k O, X[M-k] = conj(E - W^k O), W = exp(-2 pi i / N).
// `half` carries the 1/2 and the forward scaling. X[k] goes to float offset 2k (Perm) or 2k - 1 (Pack).
inline void splitPairs(float const* z, float* dst, int m, float const* w, float half, bool pack, int k0, int k1) {
    int const shift = pack ? 1 : 0;
    for (int k = k0; k < k1; ++k) {
        float ar = z[2 * k], ai = z[2 * k + 1];
        float br = z[2 * (m - k)], bi = -z[2 * (m - k) + 1];
        float er = (ar + br) * half, ei = (ai + bi) * half;
        float dr = (ar - br) * half, di = (ai - bi) * half;
        float orr = di, oi = -dr; // -i * d
        float wr = w[2 * k], wi = w[2 * k + 1];
        float tr = orr * wr - oi * wi, ti = orr * wi + oi * wr;
        dst[2 * k - shift] = er + tr;
        dst[2 * k + 1 - shift] = ei + ti;
        dst[2 * (m - k) - shift] = er - tr;
        dst[2 * (m - k) + 1 - shift] = -(ei - ti);
    }
}

// The merge of one bin pair (the split run backwards):
//   S = X[k] + conj X[M-k], D = X[k] - conj X[M-k],
//   Z[k] = c (S + i D conj W^k), Z[M-k] = conj(c (S - i D conj W^k)).
// X[k] is read at float offset 2k (Perm) or 2k - 1 (Pack).
inline void mergePairs(float const* x, float* z, int m, float const* w, float c, bool pack, int k0, int k1) {
    int const shift = pack ? 1 : 0;
    for (int k = k0; k < k1; ++k) {
        float ar = x[2 * k - shift], ai = x[2 * k + 1 - shift];
        float br = x[2 * (m - k) - shift], bi = -x[2 * (m - k) + 1 - shift];
        float sr = (ar + br) * c, si = (ai + bi) * c;
        float dr = (ar - br) * c, di = (ai - bi) * c;
        float wr = w[2 * k], wi = -w[2 * k + 1]; // conj W^k
        float tr = dr * wr - di * wi, ti = dr * wi + di * wr;
        float ur = -ti, ui = tr; // i * t
        z[2 * k] = sr + ur;
        z[2 * k + 1] = si + ui;
        z[2 * (m - k)] = sr - ur;
        z[2 * (m - k) + 1] = -(si - ui);
    }
}

} // namespace vecmath::detail
