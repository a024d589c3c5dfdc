/*
 * Checks UUID's text form, parsing, 64-bit halves, equality, rejection of malformed text and
 * random generation. The fixed-value tests share one known value, given both as bytes and as text,
 * so formatting and parsing are held against the same reference. Generation has no expected value;
 * it is judged by its version and variant digits, by the absence of repeats in one process, and by
 * comparing the texts of two forked children.
 */
#include "base/core/UUID.h"

#include "base/core/Exception.h"
#include "base/core/StringBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace base::core;

namespace {

// Each byte holds its own index, so a swapped, dropped or reversed byte changes the text or the
// halves.
UUID countingUUID() {
    unsigned char bytes[UUID::BYTE_COUNT];
    for (int i = 0; i < UUID::BYTE_COUNT; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    return UUID(bytes);
}

constexpr char COUNTING_TEXT[] = "00010203-0405-0607-0809-0a0b0c0d0e0f";

// Generates one UUID in a forked child and hands its text back through a pipe.
std::string generateInChild() {
    int fds[2];
    // The empty result fails the caller's length assertion.
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        UUID uuid;
        uuid.generate();
        std::string text = uuid.asString().getStdString();
        ssize_t written = write(fds[1], text.data(), text.size());
        // _exit skips the exit handlers and stdio buffers inherited from the test process, so the
        // child cannot repeat its output. A short write becomes exit code 1, which the parent's
        // expectation reports.
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    // The parent must drop its own write end first: while it stays open, read never sees end of
    // file and the loop below would hang.
    close(fds[1]);
    std::string text;
    char chunk[64];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return text;
}

} // namespace

TEST(UUIDTest, textFormIsLowerCaseHexWithDashes) {
    UUID uuid = countingUUID();
    EXPECT_EQ(uuid.asString().getStdString(), COUNTING_TEXT);
    EXPECT_EQ((StringBuilder("id ") + uuid).getLength(), 3 + UUID::TEXT_LENGTH);
    EXPECT_EQ(String(StringBuilder("id ") + uuid).getStdString(), std::string("id ") + COUNTING_TEXT);
}

TEST(UUIDTest, parsingGivesTheSameBytesInEitherCase) {
    EXPECT_EQ(UUID(String(COUNTING_TEXT)), countingUUID());
    EXPECT_EQ(UUID(String("00010203-0405-0607-0809-0A0B0C0D0E0F")), countingUUID());
    UUID mixed(String("FfEeDdCc-bBaA-9988-7766-554433221100"));
    EXPECT_EQ(mixed.asString().getStdString(), "ffeeddcc-bbaa-9988-7766-554433221100");
}

TEST(UUIDTest, significantBitsAreBigEndianHalves) {
    UUID uuid = countingUUID();
    // Bytes 0 to 7 form the first half with byte 0 on top, and bytes 8 to 15 form the second.
    EXPECT_EQ(uuid.getMostSignificantBits(), 0x0001020304050607);
    EXPECT_EQ(uuid.getLeastSignificantBits(), 0x08090a0b0c0d0e0f);
    EXPECT_EQ(UUID(0x0001020304050607u, 0x08090a0b0c0d0e0fu), uuid);

    // A high bit set makes the signed halves negative; the bytes are unchanged.
    UUID high(0xFFEEDDCCBBAA9988u, 0x8877665544332211u);
    EXPECT_EQ(high.asString().getStdString(), "ffeeddcc-bbaa-9988-8877-665544332211");
    EXPECT_EQ(high.getMostSignificantBits(), static_cast<int64_t>(0xFFEEDDCCBBAA9988u));
    EXPECT_EQ(high.getLeastSignificantBits(), static_cast<int64_t>(0x8877665544332211u));
    EXPECT_LT(high.getMostSignificantBits(), 0);
}

TEST(UUIDTest, initialisedWhenAnyByteIsSet) {
    EXPECT_FALSE(UUID().isInitialized());
    EXPECT_FALSE(UUID(String("00000000-0000-0000-0000-000000000000")).isInitialized());
    // These two set only the lowest bit of the last byte and the highest bit of the first,
    // covering both ends of the value.
    EXPECT_TRUE(UUID(0, 1).isInitialized());
    EXPECT_TRUE(UUID(uint64_t(1) << 63, 0).isInitialized());
}

TEST(UUIDTest, equalityComparesAllBytes) {
    UUID a = countingUUID();
    UUID copy = a;
    EXPECT_TRUE(copy == a);
    EXPECT_FALSE(copy != a);
    // Only the last byte differs here (0e for 0f), and only the first in the next line (01 for
    // 00), so a comparison that leaves out either end is caught.
    EXPECT_NE(a, UUID(0x0001020304050607u, 0x08090a0b0c0d0e0eu));
    EXPECT_NE(a, UUID(0x0101020304050607u, 0x08090a0b0c0d0e0fu));
    copy = UUID();
    EXPECT_FALSE(copy.isInitialized());
}

TEST(UUIDTest, malformedTextsThrowInvalidUUIDException) {
    char const* const texts[] = {
        "00010203-0405-0607-0809-0a0b0c0d0e0",   // 35 characters
        "00010203-0405-0607-0809-0a0b0c0d0e0f0", // 37 characters
        "000102030-405-0607-0809-0a0b0c0d0e0f",  // first dash one place later
        "00010203-0405-0607-0809_0a0b0c0d0e0f",  // last dash missing
        "0001020g-0405-0607-0809-0a0b0c0d0e0f",  // not a hexadecimal digit
        "00010203-0405-0607-0809-0a0b0c0d0e0 ",  // trailing blank
        " 0010203-0405-0607-0809-0a0b0c0d0e0f",  // leading blank
        "{0010203-0405-0607-0809-0a0b0c0d0e0}",  // braces
        "00010203-+405-0607-0809-0a0b0c0d0e0f",  // sign where a digit belongs
        "000102030405060708090a0b0c0d0e0f",      // no dashes
        "",
    };
    for (char const* text : texts) {
        try {
            // The braces matter: with parentheses this line would declare a function taking a
            // String parameter named text.
            UUID uuid{String(text)};
            ADD_FAILURE() << "accepted \"" << text << "\" as " << uuid.asString().getStdString();
        } catch (InvalidUUIDException const& e) {
            EXPECT_EQ(e.getMessage().getStdString(), std::string("Invalid UUID: ") + text);
            EXPECT_EQ(e.getUUID().getStdString(), text);
        }
    }
    // A code point beyond ASCII whose low byte is a hexadecimal digit.
    std::u32string wide = U"00010203-0405-0607-0809-0a0b0c0d0e0f";
    // U+0130 has the low byte 0x30, the digit '0'. A parser that narrowed code points to bytes
    // would read the valid counting text and accept it.
    wide[0] = U'\u0130';
    EXPECT_THROW(UUID(String(reinterpret_cast<unsigned int const*>(wide.c_str()))), InvalidUUIDException);
}

TEST(UUIDTest, generatedUUIDsAreVersion4AndVariant10) {
    for (int i = 0; i < 1000; ++i) {
        UUID uuid;
        uuid.generate();
        std::string text = uuid.asString().getStdString();
        // Index 14 (8 + 1 + 4 + 1) opens the third group and holds the version. Index 19 opens the
        // fourth; its top bits 10 leave 1000 to 1011, so 8, 9, a or b.
        ASSERT_EQ(text[14], '4') << text;
        ASSERT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        ASSERT_EQ(UUID(String(text)), uuid);
    }
}

TEST(UUIDTest, generatedUUIDsAreDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 20000; ++i) {
        UUID uuid;
        uuid.generate();
        // insert reports false in second when the text is already in the set, and the assertion
        // then ends the test at the first repeat.
        ASSERT_TRUE(seen.insert(uuid.asString().getStdString()).second) << "repeated after " << i;
    }
}

// Processes forked from one parent in the same second share any seed the parent had; their
// identifiers must still differ.
TEST(UUIDTest, processesStartedTogetherGenerateDifferentUUIDs) {
    std::string first = generateInChild();
    std::string second = generateInChild();
    // The lengths come first because an empty text from one failed child would still differ from
    // the other's and pass the last check.
    ASSERT_EQ(first.size(), size_t(UUID::TEXT_LENGTH));
    ASSERT_EQ(second.size(), size_t(UUID::TEXT_LENGTH));
    EXPECT_NE(first, second);
}
