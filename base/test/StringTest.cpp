/*
 * Pins down what callers may rely on in String, Char and the number parsers: a null buffer for
 * empty text, buffers shared between copies, decoding from several source forms, ordering,
 * searching, splitting and conversion. Many cases are tables whose rows run through one loop.
 * codePoints() serves where the decoded characters themselves matter, since comparing with a
 * literal would send that literal through String's own decoding as well. Expected failures are
 * matched by message in several places, so the wording of those messages is part of what is
 * tested.
 */
#include "base/core/Exception.h"
#include "base/core/String.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"

#include <gtest/gtest.h>

#include <vector>

using namespace base::core;

namespace {

// Runs to getLength() and does not stop at a zero, so characters behind an embedded 0 stay visible
// to the tests.
std::vector<uint32_t> codePoints(String const& s) {
    std::vector<uint32_t> out;
    for (uint64_t i = 0; i < s.getLength(); ++i)
        out.push_back(s.getCharAt(i).getValue());
    return out;
}

} // namespace

// A second field or a virtual method in String would break this.
TEST(String, IsExactlyOnePointerWide) {
    EXPECT_EQ(sizeof(String), sizeof(void*));
}

TEST(String, EveryEmptyFormHasANullBuffer) {
    for (String const& s : {String(), String(""), String::EMPTY, String(std::string()), String("abc", 0)}) {
        EXPECT_EQ(s.getStringBuffer(), nullptr);
        EXPECT_EQ(s.getLength(), 0u);
        EXPECT_TRUE(s.isEmpty());
        EXPECT_EQ(s, String::EMPTY);
    }
}

TEST(String, CopiesShareTheBuffer) {
    String a("shared");
    String b = a;
    EXPECT_EQ(a.getStringBuffer(), b.getStringBuffer());
    // The two references are a and b.
    EXPECT_EQ(a.getStringBuffer()->getRefCount(), 2);
    // The move leaves b as an ordinary empty string, and c points at the same buffer, not at a
    // copy.
    String c = std::move(b);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(c.getStringBuffer(), a.getStringBuffer());
}

TEST(String, DecodingStopsAtTheFirstZero) {
    char const bytes[] = {97, 0, 98};
    // The explicit length of 3 is only an upper limit here: the 0 at index 1 ends the text, and 98
    // is not decoded.
    EXPECT_EQ(codePoints(String(bytes, 3)), std::vector<uint32_t>{97});
}

// Plain ASCII takes a path of its own; a 0 or a byte above 127 anywhere must still end up where the
// codec puts it (the text up to the 0, or its failure).
TEST(String, AsciiBytesAtTheEdgesOfThePlainRange) {
    // A null failure means the row must decode to chars; otherwise decoding must throw with that
    // message and chars is not looked at.
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> chars;
        char const* failure;
    };
    // In the seventeen-byte row 0x80 stands at index 16, just behind two full eight-byte words. In
    // the sixteen-byte row the 0 is the last byte of the second word.
    std::vector<Case> const cases = {
        {{1, 'a', 127}, {1, 97, 127}, nullptr},
        {{'a', 0, 'b'}, {97}, nullptr},
        {{0, 'b'}, {}, nullptr},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 0x80},
         {},
         "Invalid ASCII byte: 80"},
        {{'a', 0xFF}, {}, "Invalid ASCII byte: ff"},
        // Inside the first eight bytes, which are checked as one word, and at a word's last byte.
        {{'a', 'b', 'c', 0, 'e', 'f', 'g', 'h', 'i'}, {97, 98, 99}, nullptr},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x80, 'i'}, {}, "Invalid ASCII byte: 80"},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 0}, {97, 98, 99, 100, 101, 102,
         103, 104, 105, 106, 107, 108, 109, 110, 111}, nullptr},
        {{'0', '1', '2', '3', '4', '5', '6', '7', 1, 127, 'x'}, {48, 49, 50, 51, 52, 53, 54, 55, 1, 127, 120}, nullptr},
    };
    for (Case const& c : cases) {
        try {
            String s(c.bytes.data(), int(c.bytes.size()), TextEncoding::getASCII());
            // Getting here means nothing was thrown, so a row that names a failure is reported.
            EXPECT_EQ(c.failure, nullptr);
            EXPECT_EQ(codePoints(s), c.chars);
        } catch (TextDecodingException const& e) {
            // This is an ASSERT because the next line would otherwise compare the message with a
            // null pointer.
            ASSERT_NE(c.failure, nullptr);
            EXPECT_EQ(e.getMessage(), c.failure);
        }
    }
}

// Unlike the byte constructors, this one takes its characters as they are: the same 97, 0, 98
// gives three characters here and one there.
TEST(String, CodePointConstructorKeepsZeros) {
    Char chars[] = {Char(97u), Char(0u), Char(98u)};
    String s(chars, 3);
    EXPECT_EQ(codePoints(s), (std::vector<uint32_t>{97, 0, 98}));
}

TEST(String, Utf8Decoding) {
    EXPECT_EQ(codePoints(String("\xC3\xA9")), std::vector<uint32_t>{0xE9});
    try {
        // 0xC3 announces a two-byte sequence, so the text ends too early; 0xFF further down can't
        // begin a sequence at all. The two faults have different messages.
        String bad("\xC3");
        FAIL();
    } catch (TextDecodingException const& e) {
        EXPECT_EQ(e.getMessage(), "Unexpected end of string");
    }
    try {
        String bad("\xFF");
        FAIL();
    } catch (TextDecodingException const& e) {
        EXPECT_EQ(e.getMessage(), "Invalid UTF8 encoding");
    }
}

TEST(String, OtherSourceForms) {
    // The pair 0xD83D, 0xDE00 joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, so three units
    // before the 0 make two characters.
    unsigned short utf16[] = {0x41, 0xD83D, 0xDE00, 0};
    EXPECT_EQ(codePoints(String(utf16)), (std::vector<uint32_t>{0x41, 0x1F600}));
    unsigned int utf32[] = {0x1F600, 0x42, 0};
    EXPECT_EQ(codePoints(String(utf32)), (std::vector<uint32_t>{0x1F600, 0x42}));
    // The bytes are written out as decimal numbers with nothing between them, 1 and then 23; they
    // are not decoded as characters.
    EXPECT_EQ(String(std::vector<unsigned char>{1, 23}), "123");
    char const latin1[] = {'\xE9', 'a', 0};
    EXPECT_EQ(codePoints(String(latin1, TextEncoding::getLatin1())), (std::vector<uint32_t>{0xE9, 'a'}));
    char16_t const be[] = {0x0041, 0};
    uint8_t beBytes[] = {0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00};
    (void)be;
    EXPECT_EQ(codePoints(String(beBytes, 6, TextEncoding::getUTF16BE())), (std::vector<uint32_t>{0x41, 0x1F600}));
}

TEST(String, Comparison) {
    struct Case {
        char const* a;
        char const* b;
        int expected;
        int expectedIgnoringCase;
    };
    // Without case folding the order is by code point, so "B" (0x42) comes before "a" (0x61).
    // Ignoring case, b comes after a and the sign turns round.
    Case const cases[] = {
        {"abc", "abd", -1, -1}, {"ab", "abc", -1, -1}, {"", "a", -1, -1},
        {"B", "a", -1, 1},      {"abc", "abc", 0, 0},  {"ABC", "abc", -1, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(String(c.a).compareTo(String(c.b)), c.expected);
        EXPECT_EQ(String(c.a).compareToIgnoreCase(String(c.b)), c.expectedIgnoringCase);
        int withText = String(c.a).compareTo(c.b);
        // Only the sign of the char pointer overloads is compared with the table, so a result of 5
        // becomes 1 - 0 = 1 and one of -5 becomes 0 - 1 = -1.
        EXPECT_EQ((withText > 0) - (withText < 0), c.expected);
        int withTextIgnoringCase = String(c.a).compareToIgnoreCase(c.b);
        EXPECT_EQ((withTextIgnoringCase > 0) - (withTextIgnoringCase < 0), c.expectedIgnoringCase);
    }
    EXPECT_TRUE(String() == "");
    EXPECT_FALSE(String() == "x");
    EXPECT_TRUE(String("\xC3\xA9") == "\xC3\xA9");
    EXPECT_TRUE(String("a") < String("b"));
    EXPECT_TRUE(String("b") >= "a");
}

TEST(String, Hash) {
    EXPECT_EQ(String().hash(), 5381u);
    // The empty string gives the starting value 5381, and "a" gives 5381 * 33 + 97 = 177670. Any
    // code that stores hashes or compares them with precomputed ones depends on these values.
    EXPECT_EQ(String("a").hash(), 177670u);
}

TEST(String, Search) {
    String abc("abc");
    EXPECT_EQ(abc.indexOf(String(""), 0), 0u);
    // An empty needle is found at 0 in "abc" but not in an empty string, although contains() below
    // answers true for two empty strings. So contains() can't be replaced by a plain test of
    // indexOf() against NoIndex.
    EXPECT_EQ(String().indexOf(String(""), 0), String::NoIndex);
    EXPECT_EQ(abc.indexOf(String("abcd")), String::NoIndex);
    EXPECT_FALSE(abc.contains(String("abcd")));
    EXPECT_FALSE(String().contains(String("a")));
    EXPECT_TRUE(String().contains(String()));
    EXPECT_EQ(abc.indexOf(Char('c')), 2u);
    EXPECT_EQ(abc.indexOf(Char('a'), 1), String::NoIndex);
    // A start beyond the end is allowed and finds nothing.
    EXPECT_EQ(abc.indexOf(Char('a'), 5), String::NoIndex);
    EXPECT_EQ(String("abca").lastIndexOf(Char('a')), 3u);
    // The match at 1 lies before the start index 2, so the next one, at 3, is returned.
    EXPECT_EQ(String("xbcbc").indexOf(String("bc"), 2), 3u);
    EXPECT_TRUE(abc.startsWith(String()));
    EXPECT_TRUE(abc.endsWith(String("bc")));
    EXPECT_FALSE(abc.startsWith(String("abcd")));
    EXPECT_EQ(String::NoIndex, 0x7FFFFFFFu);
}

TEST(String, DerivedStrings) {
    String abc("abc");
    // An end beyond the length is cut back to it, which lets NoIndex mean "up to the end". A start
    // beyond the length, or an end before the start, gives an empty string and no failure.
    EXPECT_EQ(abc.substring(1, String::NoIndex), "bc");
    EXPECT_TRUE(abc.substring(5, 7).isEmpty());
    EXPECT_TRUE(abc.substring(2, 1).isEmpty());
    EXPECT_EQ(abc.substring(0, 99), "abc");
    // With nothing to replace, the result shares the source's buffer and no new text is built.
    EXPECT_EQ(abc.replace(Char('z'), Char('y')).getStringBuffer(), abc.getStringBuffer());
    EXPECT_EQ(abc.replace(Char('b'), Char('x')), "axc");
    EXPECT_EQ(String("aBc-\xC3\x89").asUpperCase(), "ABC-\xC3\x89");
    EXPECT_EQ(String("AbC").asLowerCase(), "abc");
    EXPECT_EQ(String("<a href=\"x\">&'").asEscapedXmlString(), "&lt;a href=&quot;x&quot;&gt;&amp;&apos;");
    EXPECT_TRUE(String("Ab1").isASCII());
    EXPECT_FALSE(String("\xC3\xA9").isASCII());
    EXPECT_TRUE(String("ab1").isLowerCase());
    EXPECT_FALSE(String("aB").isLowerCase());
    // Both tests look for a letter of the wrong case, so text without letters passes both.
    EXPECT_TRUE(String().isLowerCase() && String().isUpperCase());
}

TEST(String, Separate) {
    struct Case {
        char const* text;
        std::vector<std::string> pieces;
    };
    // Each separator closes a piece, even an empty one, but what follows the last separator is
    // added only if it isn't empty. So ",," gives two empty pieces, "a," gives one piece, and an
    // empty text gives none.
    Case const cases[] = {
        {"", {}},
        {",,", {"", ""}},
        {"a,b", {"a", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},
        {"a,,b", {"a", "", "b"}},
    };
    for (Case const& c : cases) {
        std::vector<String> out;
        String(c.text).separate(out, Char(','));
        std::vector<std::string> got;
        for (String const& s : out)
            got.push_back(s.getStdString());
        EXPECT_EQ(got, c.pieces) << c.text;
    }
    // The pieces are added behind what the vector already holds; a caller that reuses a vector has
    // to clear it first.
    std::vector<String> out{String("kept")};
    String("a::b::").separate(out, String("::"));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "kept");
    EXPECT_EQ(out[1], "a");
    EXPECT_EQ(out[2], "b");
}

TEST(String, Conversions) {
    // 0x110000 is above the last Unicode code point, 0x10FFFF, and leaves no bytes in the UTF-8
    // result.
    unsigned int chars[] = {0x61, 0xE9, 0x20AC, 0x1F600, 0x110000, 0};
    String s(chars);
    EXPECT_EQ(s.getStdString(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(String("a\xF0\x9F\x98\x80").getUTF16LEString(), (std::u16string{u'a', 0xD83D, 0xDE00}));
}

TEST(String, FromNumbers) {
    EXPECT_EQ(String::fromInt(-12), "-12");
    EXPECT_EQ(String::fromDouble(1.0), "1.0");
    EXPECT_EQ(String::fromFloat(0.5f), "0.5");
    EXPECT_EQ(String::fromBool(true), "true");
}

TEST(Char, Tests) {
    EXPECT_TRUE(Char(' ').isWhitespace());
    // Vertical tab (11) and form feed (12) don't count as whitespace, unlike in the C library's
    // isspace().
    EXPECT_FALSE(Char(11).isWhitespace());
    EXPECT_FALSE(Char(12).isWhitespace());
    // 'z' has the digit value 35, so radix 36 is the smallest that accepts it. In the same way 'F'
    // is 15 and fits radix 16, while 'G' is 16 and doesn't.
    EXPECT_TRUE(Char('z').isDigit(36));
    EXPECT_FALSE(Char('z').isDigit(35));
    EXPECT_TRUE(Char('F').isDigit(16));
    EXPECT_FALSE(Char('G').isDigit(16));
    // Letters outside ASCII, such as 0xE9, are not letters to this test.
    EXPECT_FALSE(Char(0xE9).isLetter());
    EXPECT_TRUE(Char('7').isLetterOrDigit());
    EXPECT_EQ(Char('Q').asLowerCase().getValue(), uint32_t('q'));
}

TEST(NumberParsing, Integers) {
    struct Case {
        char const* text;
        int radix;
        int64_t int32Value; // read by asInt32
        bool int32Fails;
        bool uint32Fails;
    };
    // Spaces may stand around the number and between signs, and each minus flips the sign, so "-
    // -7" is 7. A plus sign is refused. The unsigned parser fails if the final sign is negative,
    // which is why "--7" passes and "-7" doesn't. Too large a number is no failure: 4294967296 is
    // 2^32, and its low 32 bits are 0.
    Case const cases[] = {
        {"42", 10, 42, false, false},
        {"  42 \t", 10, 42, false, false},
        {"--7", 10, 7, false, false},
        {"-7", 10, -7, false, true},
        {"- -7", 10, 7, false, false},
        {" - 7", 10, -7, false, true},
        {"ff", 16, 255, false, false},
        {"FF", 16, 255, false, false},
        {"ff", 10, 0, true, true},
        {"4294967296", 10, 0, false, false},
        {"1 2", 10, 0, true, true},
        {"+5", 10, 0, true, true},
        {"", 10, 0, true, true},
        {" - ", 10, 0, true, true},
        {"12x", 10, 0, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        String text(c.text);
        if (c.int32Fails) {
            try {
                text.asInt32(c.radix);
                ADD_FAILURE() << "no exception";
            } catch (NumberFormatException const& e) {
                EXPECT_EQ(e.getMessage(), String(StringBuilder("Invalid number: ") + text));
                EXPECT_EQ(e.getText(), text);
            }
        } else {
            EXPECT_EQ(text.asInt32(c.radix), c.int32Value);
        }
        // The unsigned result is read back as int32_t so that both parsers can share one expected
        // value per row.
        if (c.uint32Fails)
            EXPECT_THROW(text.asUInt32(c.radix), NumberFormatException);
        else
            EXPECT_EQ(static_cast<int64_t>(static_cast<int32_t>(text.asUInt32(c.radix))), c.int32Value);
    }
    EXPECT_EQ(String("4294967296").asInt64(), 4294967296LL);
    // The magnitude 9223372036854775808 is one more than INT64_MAX, so the lowest value must parse
    // although its positive counterpart has no int64_t form.
    EXPECT_EQ(String("-9223372036854775808").asInt64(), INT64_MIN);
    EXPECT_EQ(String("18446744073709551615").asUInt64(), UINT64_MAX);
    EXPECT_THROW(String("-1").asUInt64(), NumberFormatException);
}

TEST(NumberParsing, FloatingPointNeverFails) {
    // The longest usable beginning is read and the rest ignored: " -1e3xyz" gives -1000. Text with
    // no number gives 0.0, so a caller can't tell "abc" from "0" by the result.
    EXPECT_EQ(String("2.5").asDouble(), 2.5);
    EXPECT_EQ(String("abc").asDouble(), 0.0);
    EXPECT_EQ(String(" -1e3xyz").asDouble(), -1000.0);
    EXPECT_EQ(String("0x10").asDouble(), 16.0);
    EXPECT_EQ(String("0.1").asFloat(), 0.1f);
}
