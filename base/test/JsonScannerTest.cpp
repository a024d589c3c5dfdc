/*
 * Pins the JSON scanner token by token and the string writer against it. Creating a scanner
 * already reads the first token; from then on getToken shows the current token and readToken moves
 * to the next, which is why the loops look first and read afterwards. Most tests flatten tokens or
 * strings to text or code point numbers and compare them with a table. The mark tests share a
 * fixture that counts reads of the stream, which tells replayed tokens from new ones. The last
 * tests take strings through writer and scanner, and through Python's json module.
 */
#include "base/core/JSONScanner.h"
#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/JSONUtilities.h"
#include "base/core/String.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace base::core;
using base::json_scanner::JSONException;
using base::json_scanner::JSONScanner;
using base::json_scanner::JSONUtilities;

namespace {

using Token = JSONScanner::Token;

std::string locationText(JSONScanner::Location const& l) {
    return std::to_string(l.getLine()) + ":" + std::to_string(l.getColumn()) + ":" + std::to_string(l.getOffset());
}

// "<kind name> <text> <start>-<end>", locations as line:column:offset.
std::string describe(Token const* token) {
    return token->getTypeName().getStdString() + " " + token->getText().getStdString() + " " +
           locationText(token->getStartLocation()) + "-" + locationText(token->getEndLocation());
}

bool isEOS(Token const* token) {
    return dynamic_cast<JSONScanner::EOSToken const*>(token) != nullptr;
}

// Every token up to and including the end of stream; bounded so that a scanner that stops advancing fails.
std::vector<std::string> scanAll(JSONScanner* scanner) {
    // The current token is recorded before reading on, since the first one is there from the
    // start. The end of stream token is recorded as well, so its location is part of each
    // comparison.
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
        out.push_back(describe(scanner->getToken()));
        if (isEOS(scanner->getToken()))
            return out;
        scanner->readToken();
    }
    ADD_FAILURE() << "no end of stream";
    return out;
}

std::vector<std::string> scanAll(String const& text) {
    // The temporary SmartPtr lives until the whole expression is done, so the raw pointer stays
    // valid for the entire scan.
    return scanAll(JSONScanner::create(text).get());
}

// Numbers show what a comparison of printed text could hide, such as a code point 0 or half of a
// UTF-16 pair standing alone.
std::vector<uint32_t> codePoints(String const& s) {
    std::vector<uint32_t> out;
    for (uint64_t i = 0; i < s.getLength(); ++i)
        out.push_back(s.getCharAt(i).getValue());
    return out;
}

// Takes any number as a code point, including lone surrogates and values above 0x10FFFF, which the
// writer tests need.
String fromCodePoints(std::vector<uint32_t> const& chars) {
    StringBuilder builder;
    for (uint32_t c : chars)
        builder.append(Char(c));
    return String(builder);
}

String stringValueOf(String const& json) {
    SmartPtr<JSONScanner> scanner = JSONScanner::create(json);
    auto* literal = dynamic_cast<JSONScanner::StringLiteralToken*>(scanner->getToken());
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one. The empty string lets the caller carry on after the failure is noted.
    EXPECT_NE(literal, nullptr) << json.getStdString();
    return literal ? literal->getValue() : String();
}

// Counts how often the scanner pulls a code point out of the stream.
class CountingStringInputStream : public StringInputStream {
public:
    explicit CountingStringInputStream(String const& text) : StringInputStream(text) {}
    // Counts calls, not code points, since one call can deliver more than one. The tests only ask
    // whether the count stood still or grew.
    DecodedChars decodeChars(TextEncoding const* encoding) override {
        ++decodeCount;
        return StringInputStream::decodeChars(encoding);
    }
    int decodeCount = 0;
};

// The program and each argument are put between single quotes for the shell, so neither may
// contain one. That is why the Python code uses double quotes only and why texts travel as
// hexadecimal numbers.
std::string runPython(std::string const& program, std::vector<std::string> const& args) {
    std::string command = "python3 -c '" + program + "'";
    for (std::string const& arg : args)
        command += " '" + arg + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 4096> buffer{};
    // Reads until the pipe is empty. pclose then waits for Python and returns its status, which is
    // 0 only if the program ran through.
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

// Returns the lines that end in a newline, without it: "a\nb\n" gives "a" and "b". Text after the
// last newline is dropped.
std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        out.push_back(text.substr(from, nl - from));
    return out;
}

// Lower case without leading zeros, as Python's %x prints numbers, so both sides can be compared
// as text: 0xE9 and 0x100 give "e9,100".
std::string hexList(std::vector<uint32_t> const& chars) {
    std::string out;
    char hex[16];
    for (uint32_t c : chars) {
        std::snprintf(hex, sizeof hex, "%x", c);
        out += (out.empty() ? "" : ",") + std::string(hex);
    }
    return out;
}

} // namespace

// ---- Tokens and their locations

TEST(JSONScanner, TokenVectorsWithLocations) {
    struct Case {
        char const* text;
        std::vector<std::string> tokens;
    };
    // Where a token ends depends on its kind. Punctuation ends where it starts and a quoted string
    // on its closing quote, but a number or a bare word ends on the code point after it. In the
    // third row "a" covers offsets 1 to 3, while the 1 at offset 7 ends at 8, on the comma. At the
    // end of the input there is no code point after it, so the end is the last character itself.
    Case const cases[] = {
        {"", {"end of stream  1:1:0-1:1:0"}},
        // The end of the input leaves the location on the last code point.
        {"   ", {"end of stream  1:3:2-1:3:2"}},
        {R"({"a": [1, -2.5E-2, true, false, null]})",
         {"'{' { 1:1:0-1:1:0", R"(string literal "a" 1:2:1-1:4:3)", "':' : 1:5:4-1:5:4", "'[' [ 1:7:6-1:7:6",
          "byte literal 1 1:8:7-1:9:8", "',' , 1:9:8-1:9:8", "real literal -2.5E-2 1:11:10-1:18:17",
          "',' , 1:18:17-1:18:17", "boolean literal true 1:20:19-1:24:23", "',' , 1:24:23-1:24:23",
          "boolean literal false 1:26:25-1:31:30", "',' , 1:31:30-1:31:30", "null null 1:33:32-1:37:36",
          "']' ] 1:37:36-1:37:36", "'}' } 1:38:37-1:38:37", "end of stream  1:38:37-1:38:37"}},
        {"[\n  1,\r\n\"x\"]\n",
         {"'[' [ 1:1:0-1:1:0", "byte literal 1 2:3:4-2:4:5", "',' , 2:4:5-2:4:5", R"(string literal "x" 3:1:8-3:3:10)",
          "']' ] 3:4:11-3:4:11", "end of stream  3:5:12-3:5:12"}},
        // Bare words are strings; only the exact keywords are not.
        {"class mod.X_1 _x True true1 nullx",
         {"string literal class 1:1:0-1:6:5", "string literal mod.X_1 1:7:6-1:14:13",
          "string literal _x 1:15:14-1:17:16", "string literal True 1:18:17-1:22:21",
          "string literal true1 1:23:22-1:28:27", "string literal nullx 1:29:28-1:33:32",
          "end of stream  1:33:32-1:33:32"}},
        // A number ends at the first character that cannot continue it.
        {"1-2 0x1F 1e5e5 {}",
         {"byte literal 1 1:1:0-1:2:1", "byte literal -2 1:2:1-1:4:3", "byte literal 0 1:5:4-1:6:5",
          "string literal x1F 1:6:5-1:9:8", "real literal 1e5 1:10:9-1:13:12", "string literal e5 1:13:12-1:15:14",
          "'{' { 1:16:15-1:16:15", "'}' } 1:17:16-1:17:16", "end of stream  1:17:16-1:17:16"}},
        // Offsets count code points, not bytes.
        {"\"\xC3\xA9\xE2\x82\xAC\" 1",
         {"string literal \"\xC3\xA9\xE2\x82\xAC\" 1:1:0-1:4:3", "byte literal 1 1:6:5-1:6:5",
          "end of stream  1:6:5-1:6:5"}},
        // Control characters inside a string are taken as they are.
        {"\"a\tb\nc\"", {"string literal \"a\tb\nc\" 1:1:0-2:2:6", "end of stream  2:2:6-2:2:6"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(scanAll(String(c.text)), c.tokens) << c.text;
}

TEST(JSONScanner, ACodePointZeroEndsTheInput) {
    // The String is built with an explicit count so that the zero in the middle stays in it. The
    // scanner takes that zero for the end, and the bracket behind it is not reported.
    Char chars[] = {Char('['), Char(0u), Char(']')};
    EXPECT_EQ(scanAll(String(chars, 3)), (std::vector<std::string>{"'[' [ 1:1:0-1:1:0", "end of stream  1:2:1-1:2:1"}));
}

TEST(JSONScanner, IntegersTakeTheNarrowestClassAndTheirValueAsText) {
    struct Case {
        char const* text;
        char const* kind;
        char const* tokenText;
        int64_t value;
    };
    // The rows sit on both sides of each limit, so 127 is a byte and 128 an int16. The class
    // follows from the value after reading: 18446744073709551617 is 2^64 + 1, wraps to 1 and
    // becomes a byte literal. The text is made from that value too, so "007" reads back as "7" and
    // "-0" as "0".
    Case const cases[] = {
        {"0", "byte literal", "0", 0},
        {"127", "byte literal", "127", 127},
        {"-128", "byte literal", "-128", -128},
        {"128", "int16 literal", "128", 128},
        {"-129", "int16 literal", "-129", -129},
        {"32767", "int16 literal", "32767", 32767},
        {"-32768", "int16 literal", "-32768", -32768},
        {"32768", "int32 literal", "32768", 32768},
        {"-32769", "int32 literal", "-32769", -32769},
        {"2147483647", "int32 literal", "2147483647", 2147483647},
        {"-2147483648", "int32 literal", "-2147483648", INT32_MIN},
        {"2147483648", "int64 literal", "2147483648", 2147483648LL},
        {"-2147483649", "int64 literal", "-2147483649", -2147483649LL},
        {"9223372036854775807", "int64 literal", "9223372036854775807", INT64_MAX},
        {"-9223372036854775808", "int64 literal", "-9223372036854775808", INT64_MIN},
        {"007", "byte literal", "7", 7},
        {"-0", "byte literal", "0", 0},
        // No range check: digits beyond 64 bits wrap.
        {"9223372036854775808", "int64 literal", "-9223372036854775808", INT64_MIN},
        {"18446744073709551617", "byte literal", "1", 1},
    };
    for (Case const& c : cases) {
        SmartPtr<JSONScanner> scanner = JSONScanner::create(String(c.text));
        // This cast succeeds for each row, because the narrower literal classes derive from the
        // int64 one. The exact class is therefore checked by its name below.
        auto* token = dynamic_cast<JSONScanner::Int64LiteralToken*>(scanner->getToken());
        ASSERT_NE(token, nullptr) << c.text;
        EXPECT_EQ(token->getTypeName(), c.kind) << c.text;
        EXPECT_EQ(token->getText(), c.tokenText) << c.text;
        EXPECT_EQ(token->asString(), c.tokenText) << c.text;
        EXPECT_EQ(token->getInt64Value(), c.value) << c.text;
        EXPECT_EQ(token->getDoubleValue(), static_cast<double>(c.value)) << c.text;
        EXPECT_EQ(token->getFloatValue(), static_cast<float>(c.value)) << c.text;
        // The end location follows the characters as written (at the end of the input it stays on the last
        // one), not the value's text.
        EXPECT_EQ(token->getEndLocation().getOffset(), static_cast<int32_t>(std::string(c.text).size()) - 1) << c.text;
    }
}

TEST(JSONScanner, RealLiteralsKeepTheirTextAsWritten) {
    struct Case {
        char const* text;
        double value;
    };
    // Unfinished forms are accepted: "1.", "1e" and "1.5e" count as reals with the value of the
    // part that can be read. A leading point is fine after a minus, though ".5" alone is no token.
    // A value too large for a double becomes infinity.
    Case const cases[] = {
        {"1.5", 1.5}, {"1e3", 1000.0}, {"-2.5E-2", -0.025}, {"1E+2", 100.0}, {"0.1", 0.1},        {"2.50", 2.5},
        {"1.", 1.0},  {"1e", 1.0},     {"1.5e", 1.5},       {"-.5", -0.5},   {"1e999", HUGE_VAL},
    };
    for (Case const& c : cases) {
        // The space gives the scanner a code point behind the literal, so the end location is one
        // past the last character: "1.5" ends at offset 3. Without it the end would stay at 2, as
        // in the integer test.
        SmartPtr<JSONScanner> scanner = JSONScanner::create(String(std::string(c.text) + " "));
        auto* token = dynamic_cast<JSONScanner::RealLiteralToken*>(scanner->getToken());
        ASSERT_NE(token, nullptr) << c.text;
        EXPECT_EQ(token->getTypeName(), "real literal");
        EXPECT_EQ(token->getText(), c.text);
        EXPECT_EQ(token->getDoubleValue(), c.value) << c.text;
        EXPECT_EQ(token->getFloatValue(), static_cast<float>(c.value)) << c.text;
        EXPECT_EQ(token->getEndLocation().getOffset(), static_cast<int32_t>(std::string(c.text).size())) << c.text;
        scanner->readToken();
        EXPECT_TRUE(isEOS(scanner->getToken())) << c.text;
    }
}

TEST(JSONScanner, TokenClassesFormTheKindChain) {
    // The five numbers need one, two, four and eight bytes and a real, in this order. Each
    // narrower integer class derives from the next wider one, so a cast to a wide class also
    // accepts narrow tokens. Code that wants the exact width has to ask for the narrowest class
    // first.
    SmartPtr<JSONScanner> scanner = JSONScanner::create(String("5 300 70000 5000000000 5.0"));
    // A raw token pointer is used only until the next readToken here, because no mark is set that
    // would make the scanner hold on to passed tokens.
    Token* byteToken = scanner->getToken();
    EXPECT_NE(dynamic_cast<JSONScanner::ByteLiteralToken*>(byteToken), nullptr);
    EXPECT_NE(dynamic_cast<JSONScanner::Int16LiteralToken*>(byteToken), nullptr);
    EXPECT_NE(dynamic_cast<JSONScanner::Int32LiteralToken*>(byteToken), nullptr);
    EXPECT_NE(dynamic_cast<JSONScanner::Int64LiteralToken*>(byteToken), nullptr);
    EXPECT_NE(dynamic_cast<JSONScanner::IntegerLiteralToken*>(byteToken), nullptr);
    EXPECT_NE(dynamic_cast<JSONScanner::NumericLiteralToken*>(byteToken), nullptr);
    EXPECT_NE(dynamic_cast<JSONScanner::LiteralToken*>(byteToken), nullptr);
    EXPECT_NE(dynamic_cast<JSONScanner::MultiCharToken*>(byteToken), nullptr);
    scanner->readToken();
    Token* int16Token = scanner->getToken();
    EXPECT_EQ(dynamic_cast<JSONScanner::ByteLiteralToken*>(int16Token), nullptr);
    EXPECT_NE(dynamic_cast<JSONScanner::Int16LiteralToken*>(int16Token), nullptr);
    scanner->readToken();
    Token* int32Token = scanner->getToken();
    EXPECT_EQ(dynamic_cast<JSONScanner::Int16LiteralToken*>(int32Token), nullptr);
    EXPECT_NE(dynamic_cast<JSONScanner::Int32LiteralToken*>(int32Token), nullptr);
    scanner->readToken();
    Token* int64Token = scanner->getToken();
    EXPECT_EQ(dynamic_cast<JSONScanner::Int32LiteralToken*>(int64Token), nullptr);
    EXPECT_NE(dynamic_cast<JSONScanner::Int64LiteralToken*>(int64Token), nullptr);
    scanner->readToken();
    Token* realToken = scanner->getToken();
    EXPECT_NE(dynamic_cast<JSONScanner::NumericLiteralToken*>(realToken), nullptr);
    EXPECT_EQ(dynamic_cast<JSONScanner::IntegerLiteralToken*>(realToken), nullptr);
    // Punctuation is on the other branch of the tree: it is a single-character token and shares
    // none of the literal classes.
    SmartPtr<JSONScanner> punctuation = JSONScanner::create(String(","));
    EXPECT_NE(dynamic_cast<JSONScanner::SingleCharToken*>(punctuation->getToken()), nullptr);
    EXPECT_EQ(dynamic_cast<JSONScanner::MultiCharToken*>(punctuation->getToken()), nullptr);
}

TEST(JSONScanner, NarrowerGettersCutTheValue) {
    JSONScanner::Location at(1, 1, 0);
    SmartPtr<JSONScanner::Int64LiteralToken> wide(new JSONScanner::Int64LiteralToken(at, at, (1LL << 40) + 70000));
    // The constructor does not check that the value fits the class, so a byte literal can carry
    // 2^40 + 70000. The getters then cut it: 2^40 has no low 32 bits, leaving 70000; 70000 - 65536
    // is 4464, or 0x1170, for 16 bits; and its low byte is 0x70.
    SmartPtr<JSONScanner::ByteLiteralToken> narrow(new JSONScanner::ByteLiteralToken(at, at, (1LL << 40) + 70000));
    EXPECT_EQ(narrow->getInt64Value(), (1LL << 40) + 70000);
    EXPECT_EQ(narrow->getInt32Value(), 70000);
    EXPECT_EQ(narrow->getInt16Value(), static_cast<int16_t>(70000 - 65536));
    EXPECT_EQ(narrow->getByteValue(), static_cast<int8_t>(0x70));
    EXPECT_EQ(wide->getText(), "1099511697776");
    SmartPtr<JSONScanner::RealLiteralToken> real(new JSONScanner::RealLiteralToken(at, at, String("0.1"), 0.1));
    // The double 0.1 is rounded to the nearest float, which is the same as the literal 0.1f.
    EXPECT_EQ(real->getFloatValue(), 0.1f);
}

TEST(JSONScanner, KindNamesAndTexts) {
    JSONScanner::Location at(1, 1, 0);
    struct Case {
        SmartPtr<Token> token;
        String name;
        char const* typeName;
        char const* text;
    };
    // Each class states its name twice, in the static NAME and through the virtual getTypeName,
    // and the loop holds the two together. A string literal's text includes its quotes, and a real
    // keeps its trailing zero.
    Case const cases[] = {
        {new JSONScanner::CommaToken(at), JSONScanner::CommaToken::NAME, "','", ","},
        {new JSONScanner::ColonToken(at), JSONScanner::ColonToken::NAME, "':'", ":"},
        {new JSONScanner::OpenSquareBracketToken(at), JSONScanner::OpenSquareBracketToken::NAME, "'['", "["},
        {new JSONScanner::CloseSquareBracketToken(at), JSONScanner::CloseSquareBracketToken::NAME, "']'", "]"},
        {new JSONScanner::OpenBraceToken(at), JSONScanner::OpenBraceToken::NAME, "'{'", "{"},
        {new JSONScanner::CloseBraceToken(at), JSONScanner::CloseBraceToken::NAME, "'}'", "}"},
        {new JSONScanner::EOSToken(at), JSONScanner::EOSToken::NAME, "end of stream", ""},
        {new JSONScanner::StringLiteralToken(at, at, String("v"), String("\"v\"")),
         JSONScanner::StringLiteralToken::NAME, "string literal", "\"v\""},
        {new JSONScanner::BooleanLiteralToken(at, at, true), JSONScanner::BooleanLiteralToken::NAME, "boolean literal",
         "true"},
        {new JSONScanner::BooleanLiteralToken(at, at, false), JSONScanner::BooleanLiteralToken::NAME, "boolean literal",
         "false"},
        {new JSONScanner::NullToken(at, at), JSONScanner::NullToken::NAME, "null", "null"},
        {new JSONScanner::RealLiteralToken(at, at, String("1.50"), 1.5), JSONScanner::RealLiteralToken::NAME,
         "real literal", "1.50"},
        {new JSONScanner::Int64LiteralToken(at, at, -5), JSONScanner::Int64LiteralToken::NAME, "int64 literal", "-5"},
        {new JSONScanner::Int32LiteralToken(at, at, -5), JSONScanner::Int32LiteralToken::NAME, "int32 literal", "-5"},
        {new JSONScanner::Int16LiteralToken(at, at, -5), JSONScanner::Int16LiteralToken::NAME, "int16 literal", "-5"},
        {new JSONScanner::ByteLiteralToken(at, at, -5), JSONScanner::ByteLiteralToken::NAME, "byte literal", "-5"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.token->getTypeName(), c.typeName);
        EXPECT_EQ(c.name, c.typeName);
        EXPECT_EQ(c.token->getText(), c.text);
        EXPECT_EQ(c.token->asString(), c.text);
    }
    // These two classes have no row in the table, so only their static names are checked.
    EXPECT_EQ(JSONScanner::NumericLiteralToken::NAME, "numeric literal");
    EXPECT_EQ(JSONScanner::IntegerLiteralToken::NAME, "integer literal");
}

TEST(JSONScanner, LocationText) {
    // The arguments are line, column and offset. In scanned text the first two start at 1 and the
    // offset at 0.
    EXPECT_EQ(JSONScanner::Location(3, 7, 12).asString(), "line 3, column 7, offset 12");
    JSONScanner::Location l(2, 5, 9);
    EXPECT_EQ(l.getLine(), 2);
    EXPECT_EQ(l.getColumn(), 5);
    EXPECT_EQ(l.getOffset(), 9);
}

TEST(JSONScanner, TabsMoveToTheNextTabStop) {
    struct Case {
        int tabSize;
        char const* text;
        int column;
    };
    // Tab stops lie at columns 1, 1 + size, 1 + 2 * size and so on. With size 4, a tab after three
    // commas stands in column 4 and leads to 5, while one after four commas stands in column 5,
    // already a stop, and leads to 9. A newline starts again at column 1.
    Case const cases[] = {
        {4, "\t1", 5}, {4, ",,,\t1", 5},     {4, ",,\t1", 5}, {4, ",,,,\t1", 9}, {4, "\t\t1", 9},
        {8, "\t1", 9}, {8, ",,,,,,,\t1", 9}, {1, "\t1", 2},   {1, ",\t1", 3},    {4, "\n\t1", 5},
    };
    for (Case const& c : cases) {
        SmartPtr<JSONScanner> scanner(new JSONScanner);
        // The size has to be set before init, since init reads the first token and with it any
        // tabs in front. A scanner made by create has already done that with the default of 4.
        scanner->setTabSize(c.tabSize);
        EXPECT_EQ(scanner->getTabSize(), c.tabSize);
        SmartPtr<InputStream> stream(new StringInputStream(String(c.text)));
        scanner->init(stream.get());
        // Passes over the commas to the 1, whose start column shows where the tab ended.
        while (!dynamic_cast<JSONScanner::ByteLiteralToken*>(scanner->getToken()))
            scanner->readToken();
        EXPECT_EQ(scanner->getToken()->getStartLocation().getColumn(), c.column) << c.tabSize << " " << c.text;
    }
    EXPECT_EQ(JSONScanner::create(String(""))->getTabSize(), 4);
}

TEST(JSONScannerDeathTest, ATabSizeBelowOneIsAnIllegalState) {
    // An illegal state ends the process and is not an exception, so the call runs in a child
    // process whose error output is matched against the text.
    EXPECT_DEATH(JSONScanner().setTabSize(0), "Illegal state: tab size 0 is not positive");
}

TEST(JSONScanner, GetLocationIsTheCurrentCodePoint) {
    SmartPtr<JSONScanner> scanner = JSONScanner::create(String("[\n  x"));
    // The scanner stands one code point past the current token: "[" has been taken, so the
    // location is that of the newline at offset 1.
    EXPECT_EQ(scanner->getLocation().asString(), "line 1, column 2, offset 1");
    // Returns the first code point that is no whitespace and leaves it to be read, so the location
    // afterwards is that of the x: newline at 1, two spaces, x at 4.
    EXPECT_EQ(scanner->skipWhitespace(), Char('x'));
    EXPECT_EQ(scanner->getLocation().asString(), "line 2, column 3, offset 4");
}

// ---- Strings and escapes

TEST(JSONScanner, StringEscapes) {
    struct Case {
        char const* json;
        std::vector<uint32_t> value;
    };
    Case const cases[] = {
        {R"("")", {}},
        {R"("\"\/\\")", {'"', '/', '\\'}},
        {R"("\b\f\n\r\t")", {8, 12, 10, 13, 9}},
        {R"("a\u00e9b")", {'a', 0xE9, 'b'}},
        {R"("\u00E9\u0100\uFFFF")", {0xE9, 0x100, 0xFFFF}},
        {R"("\u0000x")", {0, 'x'}},
        // An escaped UTF-16 pair is one code point above 0xFFFF, as JSON writes it.
        {R"("\ud83d\ude00")", {0x1F600}},
        {R"("\uDBFF\uDFFF")", {0x10FFFF}},
        {R"("<\uD800\uDC00>")", {'<', 0x10000, '>'}},
        // Anything else stays one code point per escape.
        {R"("\ud83d")", {0xD83D}},
        {R"("\ude00\ud83d")", {0xDE00, 0xD83D}},
        {R"("\ud83dx\ude00")", {0xD83D, 'x', 0xDE00}},
        {R"("\ud83d\u0041")", {0xD83D, 'A'}},
        {R"("\ud83d\ud83d\ude00")", {0xD83D, 0x1F600}},
        {R"("\ud83d\ude00\ude00")", {0x1F600, 0xDE00}},
        {"\"\xED\xA0\xBD\\ude00\"", {0xD83D, 0xDE00}}, // a literal high surrogate does not pair with an escape
        // The four digits go through the permissive integer reader.
        {R"("\u 41 ")", {0x41}},
        {R"("\u--41")", {0x41}},
    };
    for (Case const& c : cases) {
        SmartPtr<JSONScanner> scanner = JSONScanner::create(String(c.json));
        auto* token = dynamic_cast<JSONScanner::StringLiteralToken*>(scanner->getToken());
        ASSERT_NE(token, nullptr) << c.json;
        EXPECT_EQ(codePoints(token->getValue()), c.value) << c.json;
        // The text is the literal as written, with quotes and backslashes, while the value has its
        // escapes resolved.
        EXPECT_EQ(token->getText(), String(c.json)) << c.json;
        scanner->readToken();
        EXPECT_TRUE(isEOS(scanner->getToken())) << c.json;
    }
}

TEST(JSONScanner, StringEndsOnTheClosingQuote) {
    // The quote at offset 3 follows a backslash and does not end the string; the one at offset 5
    // does. The second literal shows that two quotes side by side are a complete, empty string.
    EXPECT_EQ(scanAll(String(R"("a\"b" "")")),
              (std::vector<std::string>{R"(string literal "a\"b" 1:1:0-1:6:5)", R"(string literal "" 1:8:7-1:9:8)",
                                        "end of stream  1:9:8-1:9:8"}));
}

// ---- Errors

TEST(JSONScanner, LexicalErrors) {
    struct Case {
        char const* text;
        char const* kind; // "unrecognized", "unterminated", "escape"
        char const* message;
        int offset;
        int line;
        uint32_t character;
    };
    Case const cases[] = {
        {"@", "unrecognized", "Unrecognized token @ at 1 offset 0", 0, 1, '@'},
        {"+1", "unrecognized", "Unrecognized token + at 1 offset 0", 0, 1, '+'},
        {".5", "unrecognized", "Unrecognized token . at 1 offset 0", 0, 1, '.'},
        {"[1,\n @]", "unrecognized", "Unrecognized token @ at 2 offset 5", 5, 2, '@'},
        {"\xC3\xA9", "unrecognized", "Unrecognized token \xC3\xA9 at 1 offset 0", 0, 1, 0xE9},
        {"\"abc", "unterminated", "Unterminated string on line 1 offset 3", 3, 1, 0},
        {"\"", "unterminated", "Unterminated string on line 1 offset 0", 0, 1, 0},
        {"[\n\"ab\\", "unterminated", "Unterminated string on line 2 offset 5", 5, 2, 0},
        {"\"\\u12", "unterminated", "Unterminated string on line 1 offset 4", 4, 1, 0},
        {"\"\\u", "unterminated", "Unterminated string on line 1 offset 2", 2, 1, 0},
        {"\"a\\qb\"", "escape", "Unknown escape character in string literal at 3 line 1", 3, 1, 'q'},
        {"\n\n\"\\x\"", "escape", "Unknown escape character in string literal at 4 line 3", 4, 3, 'x'},
        {"\"\\U0041\"", "escape", "Unknown escape character in string literal at 2 line 1", 2, 1, 'U'},
    };
    for (Case const& c : cases) {
        try {
            // The error may be met by create (first token) or by a later readToken.
            SmartPtr<JSONScanner> scanner = JSONScanner::create(String(c.text));
            // Ten reads are more than each row has tokens. Reading on at the end of the stream
            // just stays there, so a row that raises no error reaches the failure below.
            for (int i = 0; i < 10; ++i)
                scanner->readToken();
            ADD_FAILURE() << "no error for " << c.text;
        } catch (JSONScanner::Exception const& e) {
            EXPECT_EQ(e.getMessage().getStdString(), c.message) << c.text;
            EXPECT_EQ(e.getOffset(), c.offset) << c.text;
            EXPECT_EQ(e.getLine(), c.line) << c.text;
            std::string kind = dynamic_cast<JSONScanner::UnrecognizedTokenException const*>(&e)        ? "unrecognized"
                               : dynamic_cast<JSONScanner::UnterminatedStringException const*>(&e)     ? "unterminated"
                               : dynamic_cast<JSONScanner::UnknownEscapeCharacterException const*>(&e) ? "escape"
                                                                                                       : "other";
            EXPECT_EQ(kind, c.kind) << c.text;
            // Only two of the kinds carry a character. The 0 in the rows for unterminated strings
            // is a filler and is not compared.
            if (auto* u = dynamic_cast<JSONScanner::UnrecognizedTokenException const*>(&e)) {
                EXPECT_EQ(u->getChar().getValue(), c.character) << c.text;
            }
            if (auto* u = dynamic_cast<JSONScanner::UnknownEscapeCharacterException const*>(&e)) {
                EXPECT_EQ(u->getChar().getValue(), c.character) << c.text;
            }
            // All three kinds also derive from JSONException, so one handler for that type catches
            // them.
            EXPECT_NE(dynamic_cast<JSONException const*>(&e), nullptr);
        }
    }
}

TEST(JSONScanner, MalformedNumbersThrowTheNumberFormatException) {
    struct Case {
        char const* text;
        char const* message;
    };
    Case const cases[] = {
        {"-", "Invalid number: -"},
        {"[- 1]", "Invalid number: -"},
        {"-x", "Invalid number: -"},
        {"\"\\uZZZZ\"", "Invalid number: ZZZZ"},
        {"\"\\u12\"x\"", "Invalid number: 12\"x"},
        {"\"\\u-041\"", "Invalid number: -041"},
    };
    for (Case const& c : cases) {
        try {
            SmartPtr<JSONScanner> scanner = JSONScanner::create(String(c.text));
            for (int i = 0; i < 10; ++i)
                scanner->readToken();
            ADD_FAILURE() << "no error for " << c.text;
        } catch (NumberFormatException const& e) {
            EXPECT_EQ(e.getMessage().getStdString(), c.message) << c.text;
        }
    }
}

TEST(JSONScanner, ExceptionClonesKeepEverything) {
    // The constructor takes the offset before the line, the reverse of Location, which starts with
    // the line. Here 7 is the offset and 3 the line.
    JSONScanner::UnknownEscapeCharacterException original(7, 3, Char('q'));
    SmartPtr<base::core::Exception> copy(original.clone());
    // The cast proves that the copy has the derived type; a clone made by the base class would
    // lose the character.
    auto* clone = dynamic_cast<JSONScanner::UnknownEscapeCharacterException*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getMessage(), "Unknown escape character in string literal at 7 line 3");
    EXPECT_EQ(clone->getOffset(), 7);
    EXPECT_EQ(clone->getLine(), 3);
    EXPECT_EQ(clone->getChar(), Char('q'));

    JSONScanner::UnrecognizedTokenException unrecognized(4, 2, Char('@'));
    SmartPtr<base::core::Exception> copy2(unrecognized.clone());
    auto* clone2 = dynamic_cast<JSONScanner::UnrecognizedTokenException*>(copy2.get());
    ASSERT_NE(clone2, nullptr);
    EXPECT_EQ(clone2->getMessage(), "Unrecognized token @ at 2 offset 4");
    EXPECT_EQ(clone2->getChar(), Char('@'));

    JSONScanner::UnterminatedStringException unterminated(9, 1);
    SmartPtr<base::core::Exception> copy3(unterminated.clone());
    EXPECT_NE(dynamic_cast<JSONScanner::UnterminatedStringException*>(copy3.get()), nullptr);
    EXPECT_EQ(copy3->getMessage(), "Unterminated string on line 1 offset 9");

    JSONScanner::Exception plain(String("m"), 1, 2);
    SmartPtr<base::core::Exception> copy4(plain.clone());
    EXPECT_EQ(copy4->getMessage(), "m");
    EXPECT_EQ(dynamic_cast<JSONScanner::Exception*>(copy4.get())->getLine(), 2);
}

// ---- Streams and encodings

TEST(JSONScanner, ReadsThroughTheStreamsEncoding) {
    // UTF-8 bytes from a byte stream, decoded by the stream's encoding.
    std::vector<uint8_t> utf8 = {'[', '"', 0xC3, 0xA9, '"', ',', ' ', '1', ']'};
    // The bytes C3 A9 are one code point, so the closing quote has offset 3 although it is the
    // fifth byte. Locations therefore do not serve as positions in an encoded file.
    SmartPtr<InputStream> utf8Stream(new VectorInputStream(&utf8, TextEncoding::getUTF8(), BIG));
    EXPECT_EQ(
        scanAll(JSONScanner::create(utf8Stream.get()).get()),
        (std::vector<std::string>{"'[' [ 1:1:0-1:1:0", "string literal \"\xC3\xA9\" 1:2:1-1:4:3", "',' , 1:5:4-1:5:4",
                                  "byte literal 1 1:7:6-1:8:7", "']' ] 1:8:7-1:8:7", "end of stream  1:8:7-1:8:7"}));

    // UTF-16: an unpaired high surrogate decodes to two code points in one step; both are taken in order.
    std::vector<uint8_t> utf16 = {0, '"', 0xD8, 0x3D, 0, 'A', 0, '"', 0, '7'};
    SmartPtr<InputStream> utf16Stream(new VectorInputStream(&utf16, TextEncoding::getUTF16BE(), BIG));
    SmartPtr<JSONScanner> scanner = JSONScanner::create(utf16Stream.get());
    auto* token = dynamic_cast<JSONScanner::StringLiteralToken*>(scanner->getToken());
    ASSERT_NE(token, nullptr);
    // The high half D83D is followed by an A, which is no low half. The decoder hands over both in
    // one step, and dropping the second would lose the A from the value.
    EXPECT_EQ(codePoints(token->getValue()), (std::vector<uint32_t>{0xD83D, 'A'}));
    // Both code points from the one decoding step count in the location: quote 0, D83D 1, A 2,
    // closing quote 3.
    EXPECT_EQ(locationText(token->getEndLocation()), "1:4:3");
    scanner->readToken();
    EXPECT_EQ(describe(scanner->getToken()), "byte literal 7 1:5:4-1:5:4");
}

TEST(JSONScanner, DecodingErrorsPropagate) {
    std::vector<uint8_t> bytes = {'[', 0xFF, ']'};
    SmartPtr<InputStream> stream(new VectorInputStream(&bytes, TextEncoding::getUTF8(), BIG));
    try {
        // The scanner reads one code point ahead, so the bad byte behind the bracket may be met
        // before readToken is called. Both calls are inside the try for that reason.
        SmartPtr<JSONScanner> scanner = JSONScanner::create(stream.get());
        scanner->readToken();
        FAIL() << "no decoding error";
    } catch (TextDecodingException const& e) {
        EXPECT_EQ(e.getMessage(), "Invalid UTF8 encoding");
    }
}

TEST(JSONScanner, CloseClosesTheStream) {
    class ClosingStream : public StringInputStream {
    public:
        explicit ClosingStream(bool* closed) : StringInputStream(String("1")), mClosed(closed) {}
        // Notes the call in a flag outside the object, so the test can see it without asking the
        // stream.
        void close() override { *mClosed = true; }

    private:
        bool* mClosed;
    };
    bool closed = false;
    SmartPtr<InputStream> stream(new ClosingStream(&closed));
    SmartPtr<JSONScanner> scanner = JSONScanner::create(stream.get());
    // One reference is the test's own and one the scanner's, so the stream lives on even if the
    // caller lets go of it.
    EXPECT_EQ(stream->getRefCount(), 2);
    scanner->close();
    EXPECT_TRUE(closed);
    // Destroys the scanner, which gives up its reference and leaves the test's as the only one.
    scanner = nullptr;
    EXPECT_EQ(stream->getRefCount(), 1);
}

// ---- Marks

class JSONScannerMarks : public ::testing::Test {
protected:
    void SetUp() override {
        // The tokens in order are [ a , 1 , { b } , c , 2 , 3 ] and the scanner starts on the
        // first. The tests below count their reads along this list, so a change to the text shifts
        // their expectations.
        stream = new CountingStringInputStream(String("[a, 1, {b}, c, 2, 3]"));
        scanner = JSONScanner::create(stream.get());
    }
    std::string text() const { return scanner->getToken()->getText().getStdString(); }

    SmartPtr<CountingStringInputStream> stream;
    SmartPtr<JSONScanner> scanner;
};

TEST_F(JSONScannerMarks, RestoreReplaysTheSameTokensWithoutReading) {
    EXPECT_FALSE(scanner->isMarked());
    scanner->mark();
    EXPECT_TRUE(scanner->isMarked());
    Token* atMark = scanner->getToken();
    // The pointers may be kept while reading on because a marked scanner holds the passed tokens
    // for the replay.
    std::vector<Token*> ahead;
    for (int i = 0; i < 3; ++i) {
        scanner->readToken();
        ahead.push_back(scanner->getToken());
    }
    int readSoFar = stream->decodeCount;
    scanner->restore();
    EXPECT_FALSE(scanner->isMarked());
    // Compares pointers, not texts: the replay returns the very same token objects, so what a
    // caller learned about them before the restore stays true.
    EXPECT_EQ(scanner->getToken(), atMark);
    for (int i = 0; i < 3; ++i) {
        scanner->readToken();
        EXPECT_EQ(scanner->getToken(), ahead[static_cast<size_t>(i)]) << i;
    }
    // The three replayed tokens came from the history; a scanner that scanned again would have
    // raised the count.
    EXPECT_EQ(stream->decodeCount, readSoFar);
    // The fourth read passes the last replayed token and has to turn to the stream. It continues
    // exactly where reading stopped, with the comma at offset 5.
    scanner->readToken();
    EXPECT_EQ(text(), ",");
    EXPECT_GT(stream->decodeCount, readSoFar);
    EXPECT_EQ(describe(scanner->getToken()), "',' , 1:6:5-1:6:5");
}

TEST_F(JSONScannerMarks, NestedMarks) {
    scanner->mark(); // at [
    scanner->readToken();
    scanner->readToken();
    scanner->mark(); // at ,
    scanner->readToken();
    scanner->readToken();
    EXPECT_EQ(text(), ",");
    scanner->restore(); // back to the inner mark
    EXPECT_EQ(text(), ",");
    // restore takes off only the innermost mark. The outer one still stands and keeps the tokens
    // from "[" on.
    EXPECT_TRUE(scanner->isMarked());
    scanner->readToken();
    EXPECT_EQ(text(), "1");
    scanner->readToken();
    scanner->readToken(); // a new token while the outer mark is still set
    EXPECT_EQ(text(), "{");
    scanner->restore(); // back to the outer mark, across the tokens read after the inner restore
    EXPECT_EQ(text(), "[");
    std::vector<std::string> replayed;
    for (int i = 0; i < 6; ++i) {
        scanner->readToken();
        replayed.push_back(text());
    }
    // The first five had been read before and come out of the history. The "b" is new, so the
    // replay runs over into the stream without a gap or a repeated token.
    EXPECT_EQ(replayed, (std::vector<std::string>{"a", ",", "1", ",", "{", "b"}));
}

TEST_F(JSONScannerMarks, UnmarkKeepsAPendingReplay) {
    scanner->mark(); // at [
    // A second mark on the same token is a mark of its own: one is used up by the restore below
    // and the other by the unmark. If they were merged, the unmark would be an illegal state.
    scanner->mark(); // at [
    scanner->readToken();
    scanner->readToken();
    Token* comma = scanner->getToken();
    scanner->restore();
    EXPECT_EQ(text(), "[");
    // Removes the mark but not the tokens waiting to be replayed. Discarding them with the mark
    // would lose "a" and the comma, since the stream has already moved past both.
    scanner->unmark(); // the last mark, with a replay pending
    EXPECT_FALSE(scanner->isMarked());
    scanner->readToken();
    EXPECT_EQ(text(), "a");
    scanner->readToken();
    // The same object as before the restore, so this comma was replayed and not read anew.
    EXPECT_EQ(scanner->getToken(), comma);
    scanner->readToken();
    EXPECT_EQ(text(), "1");
    // Past the end of the replay the history is gone: a new mark starts from the current token.
    scanner->mark();
    scanner->readToken();
    EXPECT_EQ(text(), ",");
    // Goes back to the "1", where the new mark was set, and not to the "[" of the earlier marks.
    scanner->restore();
    EXPECT_EQ(text(), "1");
    scanner->readToken();
    EXPECT_EQ(text(), ",");
    scanner->readToken();
    EXPECT_EQ(text(), "{");
}

TEST_F(JSONScannerMarks, UnmarkWithoutReplayMovesOn) {
    scanner->mark();
    scanner->readToken();
    scanner->readToken();
    // Unlike restore, unmark leaves the scanner where it is: the current token stays the comma,
    // and reading goes on behind it.
    scanner->unmark();
    EXPECT_FALSE(scanner->isMarked());
    EXPECT_EQ(text(), ",");
    scanner->readToken();
    EXPECT_EQ(text(), "1");
    // A mark set during a pending replay continues from the replayed position.
    scanner->mark();
    scanner->readToken();
    scanner->restore();
    // Set while the comma is still waiting to be replayed. The two reads below take that comma
    // from the history and the brace from the stream, and the restore has to bring back both parts
    // in one run.
    scanner->mark();
    EXPECT_EQ(text(), "1");
    scanner->readToken();
    scanner->readToken();
    EXPECT_EQ(text(), "{");
    scanner->restore();
    EXPECT_EQ(text(), "1");
}

TEST_F(JSONScannerMarks, MarkAtTheEndOfTheStream) {
    while (!isEOS(scanner->getToken()))
        scanner->readToken();
    Token* eos = scanner->getToken();
    scanner->mark();
    // Reading on at the end stays at the end, so a loop that reads too far finds another end of
    // stream and no error.
    scanner->readToken();
    scanner->readToken();
    EXPECT_TRUE(isEOS(scanner->getToken()));
    scanner->restore();
    // Even after the extra reads the restore returns the end token that was current at the mark.
    EXPECT_EQ(scanner->getToken(), eos);
}

TEST(JSONScannerDeathTest, RestoreOrUnmarkWithoutMarkIsAnIllegalState) {
    // Each mark must be answered by exactly one restore or unmark. The parentheses are escaped
    // because the expected text is a regular expression.
    EXPECT_DEATH(JSONScanner::create(String("1"))->restore(), "Illegal state: restore\\(\\) without mark\\(\\)");
    EXPECT_DEATH(JSONScanner::create(String("1"))->unmark(), "Illegal state: unmark\\(\\) without mark\\(\\)");
}

// ---- Writing JSON strings

TEST(JSONUtilities, AsJSONString) {
    struct Case {
        std::vector<uint32_t> text;
        bool escapeAboveLatin1;
        char const* json; // UTF-8
    };
    Case const cases[] = {
        {{}, true, R"("")"},
        {{'a', '\n', 'b', '"', 'c'}, false, R"("a\nb\"c")"},
        {{'\\', '/', 8, 12, 10, 13, 9}, true, R"("\\/\b\f\n\r\t")"},
        {{1, 0x1F, 0x7F}, true, "\"\x01\x1F\x7F\""},
        {{0xE9, 0xFF}, true, "\"\xC3\xA9\xC3\xBF\""},
        {{0x100, 0xABCD, 0xFFFF}, true, R"("\u0100\uabcd\uffff")"},
        {{0x100, 0x20AC}, false, "\"\xC4\x80\xE2\x82\xAC\""},
        {{0x1F600}, true, R"("\ud83d\ude00")"},
        {{0x10000, 0x10FFFF}, true, R"("\ud800\udc00\udbff\udfff")"},
        {{0x1F600}, false, "\"\xF0\x9F\x98\x80\""},
        {{0xD83D}, true, R"("\ud83d")"},
        {{0x110000}, true, R"("\ufffd")"},
        // A code point 0 would end the text for the scanner, so it is always escaped.
        {{0, 'z'}, false, R"("\u0000z")"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(JSONUtilities::asJSONString(fromCodePoints(c.text), c.escapeAboveLatin1).getStdString(), c.json)
            << c.json;
}

TEST(JSONUtilities, ScannerReadsWhatTheWriterWrites) {
    // The row with both halves has the low one first, because the other order would not come back:
    // high before low is read as one code point once it is escaped. The zero row works only since
    // the writer escapes it in both modes.
    std::vector<std::vector<uint32_t>> const texts = {
        {},
        {'p', 'l', 'a', 'i', 'n'},
        {'"', '\\', '/', 8, 12, 10, 13, 9, 1, 0x1F},
        {0xE9, 0x100, 0x2028, 0xFFFF},
        {0x1F600, 'x', 0x10FFFF},
        {0xD83D},
        {0xDE00, 0xD83D},
        {0, 'z'},
    };
    for (auto const& text : texts)
        for (bool escape : {false, true})
            EXPECT_EQ(codePoints(stringValueOf(JSONUtilities::asJSONString(fromCodePoints(text), escape))), text)
                << hexList(text) << " " << escape;
}

// Python's json module as the reference at both ends: what it writes (ASCII-only with UTF-16 pairs, and raw
// UTF-8) the scanner reads to the same code points, and what the writer writes it reads back.
TEST(JSONUtilities, AgreesWithPythonsJsonModule) {
    // No lone halves here, since Python refuses to encode them as UTF-8.
    std::vector<std::vector<uint32_t>> const texts = {
        {'a', 'b', 'c'},
        {'"', '\\', '/', 8, 12, 10, 13, 9, 1, 0x1F},
        {0xE9, 0x100, 0x20AC, 0xFFFF},
        {0x1F600, 'x', 0x10000, 0x10FFFF},
    };
    std::vector<std::string> args;
    for (auto const& text : texts)
        args.push_back(hexList(text));
    // Prints two lines for each argument, first the form with escapes only and then the raw one.
    // Python escapes newlines inside a string, so each text stays on one line and the output can
    // be split. Writing to the buffer as bytes keeps the locale's encoding out of it.
    std::string const dump = "import json, sys\n"
                             "for arg in sys.argv[1:]:\n"
                             "    s = \"\".join(chr(int(h, 16)) for h in arg.split(\",\") if h)\n"
                             "    sys.stdout.buffer.write((json.dumps(s) + \"\\n\").encode())\n"
                             "    sys.stdout.buffer.write((json.dumps(s, ensure_ascii=False) + \"\\n\").encode())\n";
    std::vector<std::string> dumped = lines(runPython(dump, args));
    ASSERT_EQ(dumped.size(), 2 * texts.size());
    for (size_t i = 0; i < dumped.size(); ++i) {
        std::vector<uint8_t> bytes(dumped[i].begin(), dumped[i].end());
        SmartPtr<InputStream> stream(new VectorInputStream(&bytes, TextEncoding::getUTF8(), BIG));
        SmartPtr<JSONScanner> scanner = JSONScanner::create(stream.get());
        auto* token = dynamic_cast<JSONScanner::StringLiteralToken*>(scanner->getToken());
        ASSERT_NE(token, nullptr) << dumped[i];
        EXPECT_EQ(codePoints(token->getValue()), texts[i / 2]) << dumped[i];
    }

    std::vector<std::string> written;
    for (auto const& text : texts) {
        for (bool escape : {false, true}) {
            // The JSON goes to Python as the hexadecimal digits of its UTF-8 bytes, because its
            // quotes, backslashes and control characters would not pass through the shell as they
            // are.
            std::string utf8 = JSONUtilities::asJSONString(fromCodePoints(text), escape).getStdString();
            std::string hex;
            char pair[3];
            // The type has to be unsigned: a negative char would be widened to ffffffc3 for the
            // byte C3, and only "ff" would fit into the three characters of the buffer.
            for (unsigned char b : utf8) {
                std::snprintf(pair, sizeof pair, "%02x", b);
                hex += pair;
            }
            written.push_back(hex);
        }
    }
    // strict=False: the writer leaves control characters other than the five short escapes unescaped.
    std::string const load = "import json, sys\n"
                             "for arg in sys.argv[1:]:\n"
                             "    s = json.loads(bytes.fromhex(arg).decode(), strict=False)\n"
                             "    print(\",\".join(\"%x\" % ord(c) for c in s))\n";
    std::vector<std::string> loaded = lines(runPython(load, written));
    ASSERT_EQ(loaded.size(), written.size());
    // The inner loop above wrote each text twice, unescaped and escaped, so here too half the
    // index gives the text. Both forms have to read back to the same code points.
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i], hexList(texts[i / 2])) << written[i];
}
