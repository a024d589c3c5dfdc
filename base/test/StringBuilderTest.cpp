/*
 * Checks StringBuilder through what a caller can observe: its text, its length, its capacity and
 * whether its buffer has moved to the heap. Several cases append or edit in place and then compare
 * text(), which passes through String to std::string and so relies on that conversion too. The
 * growth cases read capacity and buffer directly, because the text alone shows neither growth nor
 * the terminating zero.
 */
#include "base/core/Exception.h"
#include "base/core/Object.h"
#include "base/core/StringBuilder.h"

#include <gtest/gtest.h>

#include <climits>

using namespace base::core;

namespace {

std::string text(StringBuilder const& b) {
    return String(b).getStdString();
}

} // namespace

// The capacity includes the terminating zero, so 127 characters fill the 128 inline slots. The
// 128th character needs 129 slots and moves the text to the heap with 128 * 4 = 512.
TEST(StringBuilder, StaysInlineUpTo127CodePointsThenGrowsByFour) {
    StringBuilder b;
    for (int i = 0; i < 127; ++i)
        b.append(Char('x'));
    EXPECT_FALSE(b.isOnHeap());
    EXPECT_EQ(b.getCapacity(), 128);
    b.append(Char('x'));
    EXPECT_TRUE(b.isOnHeap());
    EXPECT_EQ(b.getCapacity(), 512);
    EXPECT_EQ(b.getLength(), 128);
    EXPECT_EQ(b.getConstBuffer()[128], 0u);
}

// Here 512 slots would be too few for 1000 characters, so the capacity becomes 2 * 1000 instead.
TEST(StringBuilder, LargeAppendGrowsToTwiceTheNeed) {
    StringBuilder b;
    b.append(std::string(1000, 'y'));
    EXPECT_EQ(b.getCapacity(), 2000);
    EXPECT_EQ(b.getLength(), 1000);
    StringBuilder copy(b);
    EXPECT_EQ(String(copy), String(b));
}

TEST(StringBuilder, NumberForms) {
    struct Case {
        std::string expected;
        std::string got;
    };
    auto form = [](auto value) {
        StringBuilder b;
        // The operator appends to b itself, so its result can be dropped.
        b + value;
        return text(b);
    };
    auto formRadix = [](auto value, int radix) {
        StringBuilder b;
        b.append(value, radix);
        return text(b);
    };
    // A floating-point text without a point gets ".0" at its very end, even after an exponent or
    // inf. Radix 16 shows a negative number as its two's complement bits, not with a minus sign.
    Case const cases[] = {
        {"1.0", form(1.0)},
        {"0.5", form(0.5)},
        {"1e+20.0", form(1e20)},
        {"1.23457e+06", form(1234567.0)},
        {"0.1", form(0.1f)},
        {"-inf.0", form(-1.0 / 0.0)},
        {"ffffffff", formRadix(-1, 16)},
        {"4294967295", formRadix(4294967295u, 10)},
        {"-9223372036854775808", form(static_cast<long long>(LLONG_MIN))},
        {"ffffffffffffffff", formRadix(static_cast<long long>(-1), 16)},
        {"18446744073709551615", form(static_cast<unsigned long long>(ULLONG_MAX))},
        {"-5", form(-5)},
        {"true", form(true)},
        {"false", form(false)},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(StringBuilder, PointersAndObjects) {
    StringBuilder b;
    b + static_cast<Object const*>(nullptr) + " " + nullptr + " ";
    b.appendHexAddress(nullptr);
    EXPECT_EQ(text(b), "null nullptr 0x0000000000000000");
    StringBuilder hex;
    hex.appendHexInt32(0x1A);
    hex + " ";
    // The second argument is a width in bytes taken from the low end: 2 keeps cdef, and 0 leaves
    // the bare prefix.
    hex.appendHexAddress(reinterpret_cast<void const*>(uintptr_t(0xABCDEF)), 2);
    hex + " ";
    hex.appendHexAddress(reinterpret_cast<void const*>(uintptr_t(0xABCDEF)), 0);
    EXPECT_EQ(text(hex), "0x0000001a 0xcdef 0x");
}

TEST(StringBuilder, ChainedMessageAndCharacters) {
    StringBuilder b;
    b + "port " + 1234 + Char(':') + ' ' + String("ok");
    EXPECT_EQ(text(b), "port 1234: ok");
}

TEST(StringBuilder, SearchAndEdit) {
    StringBuilder empty;
    EXPECT_EQ(empty.lastIndexOf(Char('a')), String::NoIndex);
    StringBuilder b("abcabc");
    EXPECT_EQ(b.lastIndexOf(Char('a')), 3u);
    EXPECT_EQ(b.indexOf(Char('c'), 3), 5u);
    EXPECT_EQ(b.lastIndexOf(Char('z')), String::NoIndex);
    b.toUpperCase();
    EXPECT_EQ(text(b), "ABCABC");
    b.toLowerCase();
    b.replace(Char('b'), Char('-'));
    EXPECT_EQ(text(b), "a-ca-c");
    b.setLength(2);
    EXPECT_EQ(text(b), "a-");
    b.appendLine(String("x"));
    EXPECT_EQ(text(b), "a-x\n");
    b.clear();
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.getConstBuffer()[0], 0u);
}

TEST(StringBuilder, DecodeErrorKeepsWhatWasDecoded) {
    StringBuilder b;
    // The characters before the bad byte stay appended, so whoever catches this holds a partly
    // extended builder.
    EXPECT_THROW(b.append("ab\xFF"), TextDecodingException);
    EXPECT_EQ(text(b), "ab");
}

TEST(StringBuilder, Utf16Construction) {
    std::vector<unsigned short> units(300, 'q');
    units.push_back(0);
    StringBuilder b(units.data());
    EXPECT_EQ(b.getLength(), 300);
}
