/*
 * Runs the scanner for model paths over short inputs and checks the tokens, their locations, the
 * errors and the replay of marked input. A scanner holds its first token as soon as it is created;
 * readToken moves to the next one and getToken returns the current one without moving. The tests
 * depend on this order, so a loop looks at a token before it reads on. Marks nest, and restoring
 * one makes the tokens read since then come again before new input is scanned.
 */
#include "pindra/path_scanner/ModelPathScanner.h"

#include "base/core/Assert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using pindra::path_scanner::ModelPathException;
using pindra::path_scanner::ModelPathScanner;

namespace {

using Token = ModelPathScanner::Token;

// Lines and columns count from 1, offsets from 0. The end of an identifier or a number lies just
// past its last character, while a single-character symbol ends where it starts.
struct ExpectedToken {
    std::string name;
    std::string text;
    int startLine, startColumn, startOffset;
    int endLine, endColumn, endOffset;
};

// Copies name, text and locations before reading on, so no token pointer is used after the scanner
// has moved. The end token is recorded too, so even empty input gives one entry.
std::vector<ExpectedToken> scanAll(std::string const& input) {
    SmartPtr<ModelPathScanner> scanner = ModelPathScanner::create(String(input.c_str()));
    std::vector<ExpectedToken> tokens;
    for (;;) {
        Token* token = scanner->getToken();
        ModelPathScanner::Location start = token->getStartLocation();
        ModelPathScanner::Location end = token->getEndLocation();
        tokens.push_back({token->getTokenName().getStdString(), token->getText().getStdString(), start.getLine(),
                          start.getColumn(), start.getOffset(), end.getLine(), end.getColumn(), end.getOffset()});
        if (dynamic_cast<ModelPathScanner::EOSToken*>(token))
            return tokens;
        scanner->readToken();
    }
}

// Writes a line such as identifier "r" 1:1@0-1:2@1 for each token, so that a mismatch shows up as
// a readable difference of text.
std::string describe(std::vector<ExpectedToken> const& tokens) {
    std::string out;
    for (ExpectedToken const& t : tokens)
        out += t.name + " \"" + t.text + "\" " + std::to_string(t.startLine) + ":" + std::to_string(t.startColumn) +
               "@" + std::to_string(t.startOffset) + "-" + std::to_string(t.endLine) + ":" +
               std::to_string(t.endColumn) + "@" + std::to_string(t.endOffset) + "\n";
    return out;
}

} // namespace

TEST(ModelPathScanner, TokensCarryTheirTextNameAndLocations) {
    struct Case {
        std::string input;
        std::vector<ExpectedToken> tokens;
    };
    std::vector<Case> const cases = {
        {"", {{"end of stream", "", 1, 1, 0, 1, 1, 0}}},
        {"r#2/m",
         {{"identifier", "r", 1, 1, 0, 1, 2, 1},
          {"'#'", "#", 1, 2, 1, 1, 2, 1},
          {"int32 literal", "2", 1, 3, 2, 1, 4, 3},
          {"'/'", "/", 1, 4, 3, 1, 4, 3},
          {"identifier", "m", 1, 5, 4, 1, 6, 5},
          // The end of the input leaves the location on the last code point.
          {"end of stream", "", 1, 5, 4, 1, 5, 4}}},
        {"$rel",
         {{"'$'", "$", 1, 1, 0, 1, 1, 0},
          {"identifier", "rel", 1, 2, 1, 1, 5, 4},
          {"end of stream", "", 1, 4, 3, 1, 4, 3}}},
        // Dots belong to identifiers; the line advances after the line feed; a tab is one column.
        {" a.b_c\n\t #-12 ",
         {{"identifier", "a.b_c", 1, 2, 1, 1, 7, 6},
          {"'#'", "#", 2, 3, 9, 2, 3, 9},
          {"int32 literal", "-12", 2, 4, 10, 2, 7, 13},
          {"end of stream", "", 2, 7, 13, 2, 7, 13}}},
        // The text of a number is its canonical form; its end is just past the last digit, also at the end.
        {"007", {{"int32 literal", "7", 1, 1, 0, 1, 4, 3}, {"end of stream", "", 1, 3, 2, 1, 3, 2}}},
        {"2147483647 -2147483648 2147483648 -2147483649",
         {{"int32 literal", "2147483647", 1, 1, 0, 1, 11, 10},
          {"int32 literal", "-2147483648", 1, 12, 11, 1, 23, 22},
          {"int64 literal", "2147483648", 1, 24, 23, 1, 34, 33},
          {"int64 literal", "-2147483649", 1, 35, 34, 1, 46, 45},
          {"end of stream", "", 1, 45, 44, 1, 45, 44}}},
        // A number stops at the first non-digit; an identifier may start with "_" and hold digits.
        {"12ab _x9\r\n/",
         {{"int32 literal", "12", 1, 1, 0, 1, 3, 2},
          {"identifier", "ab", 1, 3, 2, 1, 5, 4},
          {"identifier", "_x9", 1, 6, 5, 1, 9, 8},
          {"'/'", "/", 2, 1, 10, 2, 1, 10},
          {"end of stream", "", 2, 1, 10, 2, 1, 10}}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(describe(scanAll(c.input)), describe(c.tokens)) << "input: " << c.input;
}

TEST(ModelPathScanner, IntegerTokensHandOutTheirValues) {
    SmartPtr<ModelPathScanner> scanner = ModelPathScanner::create(String("-42 9223372036854775807"));
    auto* small = dynamic_cast<ModelPathScanner::Int32LiteralToken*>(scanner->getToken());
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getInt32Value(), -42);
    EXPECT_EQ(small->toString().getStdString(), "-42");
    scanner->readToken();
    auto* large = dynamic_cast<ModelPathScanner::Int64LiteralToken*>(scanner->getToken());
    ASSERT_NE(large, nullptr);
    // The wide token does not count as an int32 token, so code that accepts both must test for
    // each.
    EXPECT_EQ(dynamic_cast<ModelPathScanner::Int32LiteralToken*>(large), nullptr);
    EXPECT_EQ(large->getInt64Value(), INT64_MAX);
    // The arguments are line, column, offset.
    EXPECT_EQ(ModelPathScanner::Location(3, 7, 12).toString().getStdString(), "Line 3 Column 7 Offset 12");
}

TEST(ModelPathScanner, AnUnknownCharacterIsReportedAndNotConsumed) {
    SmartPtr<ModelPathScanner> scanner = ModelPathScanner::create(String("a/b#!"));
    // Creation read a; these three reads give /, b and #, so the next one meets the exclamation
    // mark at offset 4.
    for (int i = 0; i < 3; ++i)
        scanner->readToken();
    // The second attempt must fail in the same way, because the failed read leaves the location
    // where it was.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            scanner->readToken();
            FAIL() << "no exception";
        } catch (ModelPathScanner::UnrecognizedTokenException const& e) {
            EXPECT_EQ(e.getMessage().getStdString(), "Unrecognized token ! at 1 offset 4");
            EXPECT_EQ(e.getChar(), base::core::Char('!'));
            EXPECT_EQ(e.getOffset(), 4);
            EXPECT_EQ(e.getLine(), 1);
        }
        EXPECT_EQ(scanner->getLocation().getOffset(), 4);
    }
    try {
        ModelPathScanner::create(String("\n\n %"));
        FAIL() << "no exception";
    } catch (ModelPathException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "Unrecognized token % at 3 offset 3");
    }
}

TEST(ModelPathScanner, StringLiteralErrorsCarryTheirMessages) {
    // Built directly, without a scanner. The offset comes before the line here, unlike in
    // Location.
    ModelPathScanner::UnknownEscapeCharacterException escape(5, 2, base::core::Char('q'));
    EXPECT_EQ(escape.getMessage().getStdString(), "Unknown escape character in string literal at 5 line 2");
    EXPECT_EQ(escape.getChar(), base::core::Char('q'));
    ModelPathScanner::UnterminatedStringException unterminated(7, 3);
    EXPECT_EQ(unterminated.getMessage().getStdString(), "Unterminated string on line 3 offset 7");
    EXPECT_EQ(unterminated.getOffset(), 7);
    EXPECT_EQ(unterminated.getLine(), 3);
}

TEST(ModelPathScanner, ALoneMinusIsAnAssertionAndLeavesNoToken) {
    SmartPtr<ModelPathScanner> scanner = ModelPathScanner::create(String("a -"));
    // Turns a failed assertion into an exception that the test can catch. It is popped below, so
    // that later tests get the previous handling back.
    base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION);
    try {
        scanner->readToken();
        // ADD_FAILURE goes on after reporting, so the handler is still popped; FAIL would return
        // before that.
        ADD_FAILURE() << "no assertion";
    } catch (base::core::AssertionFailedException const& e) {
        EXPECT_NE(e.getMessage().getStdString().find("Not implemented: Number is too large"), std::string::npos);
    }
    base::core::popAssertionInteractionMode();
    // The old token a is gone as well: whoever catches the exception must expect null here.
    EXPECT_EQ(scanner->getToken(), nullptr);
}

TEST(ModelPathScanner, RestoreReplaysTheTokensReadSinceTheMark) {
    SmartPtr<ModelPathScanner> scanner = ModelPathScanner::create(String("r#2/m$x"));
    EXPECT_FALSE(scanner->isMarked());
    scanner->mark();
    EXPECT_TRUE(scanner->isMarked());
    // Keeps the pointers, because the replay has to return the same token objects and not equal
    // ones scanned again.
    std::vector<Token*> first{scanner->getToken()};
    for (int i = 0; i < 3; ++i) {
        scanner->readToken();
        first.push_back(scanner->getToken());
    }
    // Uses up the mark, and makes r the current token again.
    scanner->restore();
    EXPECT_FALSE(scanner->isMarked());
    EXPECT_EQ(scanner->getToken(), first[0]);
    for (int i = 1; i < 4; ++i) {
        scanner->readToken();
        EXPECT_EQ(scanner->getToken(), first[static_cast<size_t>(i)]) << i;
    }
    scanner->readToken(); // from the input again
    EXPECT_EQ(scanner->getToken()->getText().getStdString(), "m");
    scanner->readToken();
    EXPECT_EQ(scanner->getToken()->getText().getStdString(), "$");
}

TEST(ModelPathScanner, NestedMarksAndUnmarkKeepPendingReplays) {
    SmartPtr<ModelPathScanner> scanner = ModelPathScanner::create(String("a/b/c"));
    scanner->mark(); // at a
    scanner->readToken();
    scanner->mark(); // at /
    scanner->readToken();
    scanner->readToken();
    EXPECT_EQ(scanner->getToken()->getText().getStdString(), "/");
    // Ends the inner mark only. The tokens b and / wait to be replayed, and the outer mark at a
    // still stands.
    scanner->restore(); // back to the first /
    EXPECT_TRUE(scanner->isMarked());
    scanner->readToken();
    EXPECT_EQ(scanner->getToken()->getText().getStdString(), "b");
    // The outer mark goes back over all tokens since a, including the b that was itself a replay.
    scanner->restore(); // back to a
    scanner->mark();
    scanner->unmark(); // replay of / b / still pending
    std::string rest;
    // The first three reads come from the replay; the fourth takes c from the input.
    for (int i = 0; i < 4; ++i) {
        scanner->readToken();
        rest += scanner->getToken()->getText().getStdString();
    }
    EXPECT_EQ(rest, "/b/c");
    scanner->readToken();
    EXPECT_EQ(scanner->getToken()->getTokenName().getStdString(), "end of stream");
}
