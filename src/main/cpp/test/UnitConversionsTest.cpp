/*
 * Checks audio unit conversions against known reference points, and the mapping from processor
 * feature bits to an instruction set level. That level lives in the shared ahInstructionSet, which
 * the initialisation calls set and the name lookup and printout then use.
 */
#include "src/main/cpp/dsp/UnitConversions.h"
#include "src/main/cpp/dsp/ProcessorFeatures.h"
#include "src/main/cpp/vecmath/CpuFeatures.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <xmmintrin.h>

using namespace engine;

namespace {

TEST(UnitConversions, PitchLevelAndDecay) {
    // Semitones count 12 per octave with 440 Hz at 69, so 880 Hz is 81.
    EXPECT_NEAR(hertzToSemitone(440.0f), 69.0f, 1e-4);
    EXPECT_NEAR(hertzToSemitone(261.6256f), 60.0f, 1e-3);
    EXPECT_NEAR(semitoneToHertz(81.0f), 880.0f, 1e-2);
    EXPECT_NEAR(decibelToMagnitude(-6.0206), 0.5, 1e-5);
    EXPECT_EQ(magnitudeToDecibel(1.0), 0.0);
    EXPECT_EQ(timeToExponentialDecayCoefficient(0.0, 0.25), 0.0);
    // The coefficient is the per-step factor that reaches the target after the given time: 0.5 *
    // 0.5 = 0.25 after 2. A time of 0 gives 0 instead of dividing by zero.
    EXPECT_DOUBLE_EQ(timeToExponentialDecayCoefficient(2.0, 0.25), 0.5);
}

TEST(UnitConversions, AWeighting) {
    EXPECT_NEAR(A_Weight(1000.0), 0.0004, 0.01);
    EXPECT_NEAR(A_Weight(100.0), -19.12, 0.02);
    EXPECT_NEAR(A_Weight(10000.0), -2.49, 0.02);
}

TEST(ProcessorFeatures, TheLevelIsTheHighestSetPresent) {
    using namespace vecmath;
    uint32_t const base = CPU_SSE | CPU_SSE2 | CPU_SSE3;
    struct Case {
        uint32_t features;
        bool sufficient;
        int32_t level;
        char const* name;
    };
    // The highest usable set decides even if a lower one is absent, as in the SSE4.2 row without
    // SSSE3.
    Case const cases[] = {
        {CPU_SSE | CPU_SSE2, false, -1, "Insufficient"},
        {base, true, 1, "SSE3"},
        {base | CPU_SSSE3, true, 2, "SSSE3"},
        {base | CPU_SSSE3 | CPU_SSE41, true, 3, "SSE4.1"},
        {base | CPU_SSE41 | CPU_SSE42, true, 4, "SSE4.2"},
        // AVX counts only when the operating system saves its registers.
        {base | CPU_SSE42 | CPU_AVX, true, 4, "SSE4.2"},
        {base | CPU_AVX | CPU_AVX_OS_SUPPORT, true, 5, "AVX"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.features);
        EXPECT_EQ(ahInitFromFeatures(c.features), c.sufficient);
        EXPECT_EQ(ahInstructionSet, c.level);
        EXPECT_STREQ(getInstructionSetName(ahInstructionSet), c.name);
    }
    // Numbers outside the sufficient levels still yield a printable name.
    EXPECT_STREQ(getInstructionSetName(0), "SSE2 (Insufficient)");
    EXPECT_STREQ(getInstructionSetName(9), "Unknown (Insufficient)");
}

TEST(ProcessorFeatures, DetectionOnThisMachineSetsFlushToZeroOnTheCallingThread) {
    uint32_t seen = 0;
    bool sufficient = false;
    std::string printed;
    // A thread of its own: the register change must not leak into the test runner's thread.
    std::thread([&] {
        // 0x1F80 is the processor's default control value, with denormals handled normally, so a
        // change seen later comes from ahInit.
        _mm_setcsr(0x1F80);
        sufficient = ahInit();
        seen = _mm_getcsr();
        testing::internal::CaptureStdout();
        printCpuFeatures();
        printed = testing::internal::GetCapturedStdout();
    }).join();
    ASSERT_TRUE(sufficient); // every x86-64 processor we build for has SSE3
    // 0x9FC0 is 0x1F80 plus flush-to-zero (0x8000) and denormals-are-zero (0x0040).
    EXPECT_EQ(seen, 0x9FC0u);
    std::string const expected =
        std::string("Detected instruction set: ") + getInstructionSetName(ahInstructionSet) + "\n";
    EXPECT_EQ(printed, expected);
    uint32_t const features = vecmath::getCpuFeatures();
    // The exact name depends on the machine, so it is pinned down just where both AVX bits are
    // present.
    if ((features & vecmath::CPU_AVX) && (features & vecmath::CPU_AVX_OS_SUPPORT)) {
        EXPECT_EQ(printed, "Detected instruction set: AVX\n");
    }
    std::printf("%s", printed.c_str()); // shown in the test log
}

} // namespace
