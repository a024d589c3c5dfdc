// Uniform random floats from the C library's process-wide generator (never seeded by the engine and
// shared by every instance; the stored seed does not influence the numbers).
#pragma once

#include <cstdlib>

namespace engine {

class RandomNumberGenerator {
public:
    RandomNumberGenerator() = default;
    explicit RandomNumberGenerator(int seed) : mSeed(seed) {}

    // 0 to 1 and -1 to 1, both ends included: the largest values of rand() round to 2^31 as floats.
    float getUnipolar() { return unipolarOf(std::rand()); }
    float getBipolar() { return bipolarOf(std::rand()); }

    static float unipolarOf(int r) { return float(r) * (1.0f / 2147483648.0f); }
    static float bipolarOf(int r) { return float(r) * (1.0f / 1073741824.0f) - 1.0f; }

    int seed() const { return mSeed; }

private:
    int mSeed = 0;
};

} // namespace engine
