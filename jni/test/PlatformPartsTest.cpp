// The platform services' code without a JVM: slices, waveform ranges, byte comparison and search terms.
#include "jni/platformjni/SampleConversion.h"
#include "jni/platformjni/Utf8Text.h"
#include "jni/platformjni/WaveformOverview.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace quenda_jni::platform;

// 2500 samples make two full slices and a rest of 2500 - 2048 = 452.
TEST(SampleConversion, SlicesOfAtMost1024AtIncreasingOffsets) {
    std::vector<uint8_t> source(2500, 130);
    std::vector<std::pair<size_t, size_t>> slices;
    convertInSlices(SampleFormat::UNSIGNED_8, source.data(), source.size(), [&](int16_t const* slice, size_t offset, size_t length) {
        slices.emplace_back(offset, length);
        // Unsigned 8-bit samples have their zero at 128, so 130 becomes (130 - 128) * 256 = 512.
        // Looking at the last element shows that the slice is filled to its end, the short one
        // too.
        EXPECT_EQ(slice[length - 1], 512);
        return true;
    });
    EXPECT_THAT(slices, ::testing::ElementsAre(std::pair<size_t, size_t>{0, 1024}, std::pair<size_t, size_t>{1024, 1024},
                                               std::pair<size_t, size_t>{2048, 452}));
}

TEST(SampleConversion, FloatsAreClampedBeforeTheConversion) {
    // The scale is 32768: -1.0 gives exactly -32768, while 1.0 would give 32768 and is held at
    // 32767. 65536.0 times 32768 is 2^31, one more than a 32-bit integer holds, hence the clamping
    // first. Not-a-number becomes 0, and so do values smaller than one step.
    float const inputs[] = {1.0f, -1.0f, 0.99999f, 1.5f, 65536.0f, -1e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), -0.00001f, 1e-40f};
    int16_t const expected[] = {32767, -32768, 32767, 32767, 32767, -32768, 32767, 0, 0, 0};
    uint8_t bytes[sizeof inputs];
    std::memcpy(bytes, inputs, sizeof inputs);
    int16_t out[10] = {};
    convertSamples(SampleFormat::FLOAT_32_LE, bytes, out, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], expected[i]) << inputs[i];
}

TEST(SampleConversion, IntegerFormatsKeepTheirUpperBits) {
    // Little-endian, so the first three bytes are 0x563412, whose upper 16 bits are 0x5634. The
    // second sample is -1 and must keep its sign.
    uint8_t const i24[] = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    // These are 0x12345678 and 0x80000000; their upper halves are 0x1234 and 0x8000, the latter
    // being -32768.
    uint8_t const i32[] = {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80};
    int16_t out[2] = {};
    convertSamples(SampleFormat::SIGNED_24_LE, i24, out, 2);
    EXPECT_EQ(out[0], 0x5634);
    EXPECT_EQ(out[1], -1);
    convertSamples(SampleFormat::SIGNED_32_LE, i32, out, 2);
    EXPECT_EQ(out[0], 0x1234);
    EXPECT_EQ(out[1], -32768);
}

TEST(WaveformOverview, RangesTakeTheNextRangesFirstSampleAndStartAtZero) {
    float const samples[] = {0.25f, 0.5f, 0.75f, -0.5f, 1.0f};
    float out[8] = {};
    calculateWaveformMinMaxPairs(samples, 5, 4, out, 0.0, 1.5);
    // Ranges [0,2), [1,4), [3,5), [4,5): positions 0, 1.5, 3, 4.5 in 16.16.
    std::vector<float> const expected{0.0f, 0.5f, -0.5f, 0.75f, -0.5f, 1.0f, 0.0f, 1.0f};
    EXPECT_EQ(std::vector<float>(out, out + 8), expected);
    calculateWaveformMinMaxPairs(samples, 5, 1, out, -1.0, 2.0);
    EXPECT_EQ(out[0], 0.0f) << "a negative start counts from 0";
    // The range still ends at -1.0 + 2.0 = 1, so samples 0 and 1 are taken. An end counted from
    // the corrected start would include 0.75.
    EXPECT_EQ(out[1], 0.5f);
}

TEST(Utf8Compare, SignedBytesAndCaseFolding) {
    auto bytes = [](std::string const& s) { return reinterpret_cast<uint8_t const*>(s.data()); };
    std::string const abc = "abc", abcd = "abcd", upper = "ABC", e = "\xC3\xA9", z = "z";
    EXPECT_EQ(compareUtf8(bytes(abc), 3, bytes(abcd), 4), -1);
    // As a signed byte 0xC3 is -61, less than the 122 of z.
    EXPECT_LT(compareUtf8(bytes(e), 2, bytes(z), 1), 0) << "0xC3 orders before ASCII";
    EXPECT_EQ(compareUtf8IgnoreCase(bytes(upper), 3, bytes(abc), 3), 0);
    // Without folding the difference would be 'c' - 'D' = 31. The temporary string lives until the
    // end of the whole expression, so its bytes stay valid during the call.
    EXPECT_EQ(compareUtf8IgnoreCase(bytes(abc), 3, bytes(std::string("abD")), 3), 'c' - 'd');
}

TEST(SearchTerm, FindsTermsPlainlyIgnoringCaseAndAtWordStarts) {
    struct Case {
        std::string term, form1, form2, text;
        bool plain, ignoringCase, word;
    };
    // A word starts after a space, at a capital that follows a small letter (fooBar), and at a
    // digit or sign after another kind of character (a2). The word search ignores case as well.
    // Case beyond ASCII is matched through the two forms: the last byte of the accented letter is
    // A9 in one and 89 in the other. An empty term is found nowhere.
    Case const cases[] = {
        {"bar", "bar", "BAR", "fooBar", false, true, true},
        {"bar", "bar", "BAR", "foo bar", true, true, true},
        {"bar", "bar", "BAR", "foobar", true, true, false},
        {"bar", "bar", "BAR", "FOOBAR", false, true, false},
        {"bar", "bar", "BAR", "ba", false, false, false},
        {"word", "word", "WORD", "Word", false, true, true},
        {"2", "2", "2", "a2", true, true, true},
        {"caf\xC3\xA9", "caf\xC3\xA9", "CAF\xC3\x89", "Un CAF\xC3\x89", false, true, true},
        {"\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC", "5\xE2\x82\xAC", true, true, true},
        {"", "", "", "anything", false, false, false},
    };
    for (Case const& c : cases) {
        SearchTerm term(c.term, c.form1, c.form2);
        auto text = reinterpret_cast<uint8_t const*>(c.text.data());
        int length = static_cast<int>(c.text.size());
        EXPECT_EQ(term.isContainedIn(text, length), c.plain) << c.term << " in " << c.text;
        EXPECT_EQ(term.isContainedInIgnoreCase(text, length), c.ignoringCase) << c.term << " in " << c.text;
        EXPECT_EQ(term.isContainedAsWordIn(text, length), c.word) << c.term << " in " << c.text;
    }
}

TEST(SearchTerm, LongTermsAreCutTo1024Bytes) {
    std::string longTerm(1500, 'x');
    SearchTerm term(longTerm, longTerm, longTerm);
    EXPECT_EQ(term.getLength(), 1024u);
    std::string text(1024, 'x');
    EXPECT_TRUE(term.isContainedIn(reinterpret_cast<uint8_t const*>(text.data()), 1024));
    // One byte less than the shortened term, so there is no room for a match; the search must keep
    // to the length it is given, though the string goes on.
    EXPECT_FALSE(term.isContainedIn(reinterpret_cast<uint8_t const*>(text.data()), 1023));
}

} // namespace
