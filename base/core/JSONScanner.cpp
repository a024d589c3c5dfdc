/*
 * Splits JSON text into tokens, one per readToken() call. Code points pass from the stream through
 * takeCodePoint() into mCurrent, a single lookahead where 0 means the end of the text; readChar()
 * advances it and keeps offset, line and column. readToken() chooses a reader by the first code
 * point, and a reader that succeeds leaves mCurrent just after its token. mark(), restore() and
 * unmark() move over remembered tokens, not over the stream, so going back rescans nothing.
 * create() already scans the first token, so it can throw scanning errors.
 */
#include "base/core/JSONScanner.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"

namespace base::json_scanner {

using base::core::Char;
using base::core::EOSException;
using base::core::InputStream;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;
using base::core::StringInputStream;

namespace {

// Locations wrap instead of overflowing on inputs beyond 2^31 code points; they are only reported.
int32_t plusOne(int32_t value) noexcept {
    // The addition is done unsigned because signed overflow is undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
}

// Columns count from 1, so with a tab size of 8 the stops are 9, 17 and so on: columns 1 and 8
// both lead to 9, and column 9 leads to 17. A column divisible by tabSize is the last one before a
// stop, hence the separate case.
int32_t nextTabStop(int32_t column, int32_t tabSize) noexcept {
    int64_t next = column % tabSize == 0 ? int64_t(column) + 1 : (int64_t(column / tabSize) + 1) * tabSize + 1;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(next)));
}

bool isHighSurrogate(uint32_t c) noexcept {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(uint32_t c) noexcept {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

// The names of punctuation tokens include the single quotes, while getText() returns the bare
// character.
String const JSONScanner::CommaToken::NAME QUENDA_AT_PROCESS_START(1)("','");
String const JSONScanner::ColonToken::NAME QUENDA_AT_PROCESS_START(1)("':'");
String const JSONScanner::OpenSquareBracketToken::NAME QUENDA_AT_PROCESS_START(1)("'['");
String const JSONScanner::CloseSquareBracketToken::NAME QUENDA_AT_PROCESS_START(1)("']'");
String const JSONScanner::OpenBraceToken::NAME QUENDA_AT_PROCESS_START(1)("'{'");
String const JSONScanner::CloseBraceToken::NAME QUENDA_AT_PROCESS_START(1)("'}'");
String const JSONScanner::EOSToken::NAME QUENDA_AT_PROCESS_START(1)("end of stream");
String const JSONScanner::StringLiteralToken::NAME QUENDA_AT_PROCESS_START(1)("string literal");
String const JSONScanner::BooleanLiteralToken::NAME QUENDA_AT_PROCESS_START(1)("boolean literal");
String const JSONScanner::NullToken::NAME QUENDA_AT_PROCESS_START(1)("null");
String const JSONScanner::NumericLiteralToken::NAME QUENDA_AT_PROCESS_START(1)("numeric literal");
String const JSONScanner::RealLiteralToken::NAME QUENDA_AT_PROCESS_START(1)("real literal");
String const JSONScanner::IntegerLiteralToken::NAME QUENDA_AT_PROCESS_START(1)("integer literal");
String const JSONScanner::Int64LiteralToken::NAME QUENDA_AT_PROCESS_START(1)("int64 literal");
String const JSONScanner::Int32LiteralToken::NAME QUENDA_AT_PROCESS_START(1)("int32 literal");
String const JSONScanner::Int16LiteralToken::NAME QUENDA_AT_PROCESS_START(1)("int16 literal");
String const JSONScanner::ByteLiteralToken::NAME QUENDA_AT_PROCESS_START(1)("byte literal");

String JSONScanner::Location::asString() const {
    return String(StringBuilder("line ") + mLine + ", column " + mColumn + ", offset " + mOffset);
}

String JSONScanner::CommaToken::getText() const {
    return String(",");
}

String JSONScanner::ColonToken::getText() const {
    return String(":");
}

String JSONScanner::OpenSquareBracketToken::getText() const {
    return String("[");
}

String JSONScanner::CloseSquareBracketToken::getText() const {
    return String("]");
}

String JSONScanner::OpenBraceToken::getText() const {
    return String("{");
}

String JSONScanner::CloseBraceToken::getText() const {
    return String("}");
}

String JSONScanner::BooleanLiteralToken::getText() const {
    return String(mValue ? "true" : "false");
}

String JSONScanner::NullToken::getText() const {
    return String("null");
}

// The text is rebuilt from the value, not kept as written in the input; a real literal keeps its
// written form.
JSONScanner::Int64LiteralToken::Int64LiteralToken(Location const& start, Location const& end, int64_t value)
    : IntegerLiteralToken(start, end, String(StringBuilder() + static_cast<long long>(value))), mValue(value) {}

JSONScanner::UnrecognizedTokenException::UnrecognizedTokenException(int offset, int line, Char c)
    : Exception(String(StringBuilder("Unrecognized token ") + c + " at " + line + " offset " + offset), offset, line),
      mChar(c) {}

JSONScanner::UnterminatedStringException::UnterminatedStringException(int offset, int line)
    : Exception(String(StringBuilder("Unterminated string on line ") + line + " offset " + offset), offset, line) {}

JSONScanner::UnknownEscapeCharacterException::UnknownEscapeCharacterException(int offset, int line, Char c)
    : Exception(String(StringBuilder("Unknown escape character in string literal at ") + offset + " line " + line),
                offset, line),
      mChar(c) {}

SmartPtr<JSONScanner> JSONScanner::create(InputStream* stream) {
    SmartPtr<JSONScanner> scanner(new JSONScanner);
    scanner->init(stream);
    return scanner;
}

SmartPtr<JSONScanner> JSONScanner::create(String const& text) {
    // StringInputStream hands out the code points unchanged, whatever the encoding.
    SmartPtr<InputStream> stream(new StringInputStream(text));
    return create(stream.get());
}

JSONScanner::~JSONScanner() = default;

// Loads the first code point and then the first token. The location must be set before
// readToken(), which stamps it on the token; an empty input leaves mCurrent at 0 and gives an
// end-of-stream token.
void JSONScanner::init(InputStream* stream) {
    mStream = stream;
    if (!takeCodePoint(mCurrent))
        mCurrent = 0;
    mOffset = 0;
    mLine = 1;
    mColumn = 1;
    readToken();
}

void JSONScanner::close() {
    if (mStream)
        mStream->close();
}

// nextTabStop() divides by this value, so it must be at least 1. It affects only tabs passed from
// now on; those before the first token were already counted by create().
void JSONScanner::setTabSize(int tabSize) {
    if (tabSize < 1)
        QUENDA_ILLEGAL_STATE(StringBuilder("tab size ") + tabSize + " is not positive");
    mTabSize = tabSize;
}

// One decode can yield more than one code point: extra counts those after the first, and
// mPendingIndex is the next to hand out. With extra at 1, second is returned by the following call
// before the stream is asked again. On false, c is left unset and the caller supplies the 0.
bool JSONScanner::takeCodePoint(uint32_t& c) {
    if (mPendingIndex > mPending.extra) {
        // Only EOSException counts as the end of the text; other errors from the stream or the
        // decoder pass through to the caller.
        try {
            mPending = mStream->decodeChars();
        } catch (EOSException const&) {
            return false;
        }
        mPendingIndex = 0;
    }
    c = mPendingIndex == 0 ? mPending.first : mPending.second;
    ++mPendingIndex;
    return true;
}

void JSONScanner::readChar() {
    // The end is final: once mCurrent is 0 the stream is not asked again, and further readToken()
    // calls that scan yield end-of-stream tokens at the same location.
    if (mCurrent == 0)
        return;
    uint32_t next;
    if (!takeCodePoint(next)) {
        // The location stays on the last code point.
        mCurrent = 0;
        return;
    }
    mOffset = plusOne(mOffset);
    if (mCurrent == 10) {
        mLine = plusOne(mLine);
        mColumn = 1;
    } else if (mCurrent == 9) {
        mColumn = nextTabStop(mColumn, mTabSize);
    } else {
        mColumn = plusOne(mColumn);
    }
    // A decoded 0 ends the text as the end of the stream does.
    mCurrent = next;
}

Char JSONScanner::skipWhitespace() {
    while (Char(mCurrent).isWhitespace())
        readChar();
    return Char(mCurrent);
}

void JSONScanner::readToken() {
    // After a restore() the remembered tokens are replayed, as the same objects, until the last
    // one is current; only then is new text scanned.
    if (!mHistory.empty() && mPosition < static_cast<int32_t>(mHistory.size()) - 1) {
        ++mPosition;
        mToken = mHistory[static_cast<size_t>(mPosition)];
        return;
    }
    // Cleared first, so a scan that throws does not leave the previous token looking like the
    // current one.
    mToken = nullptr;
    Char c = skipWhitespace();
    if (c == 0u)
        mToken = new EOSToken(getLocation());
    else if (c == '"')
        mToken = readString();
    else if (c == '-' || c.isDecimalDigit())
        mToken = readNumber();
    else if (c.isLetter() || c == '_')
        mToken = readIdentifierOrKeyword();
    else
        mToken = readSingleCharToken();
    rememberToken();
}

void JSONScanner::rememberToken() {
    // While a mark is open each scanned token is kept, since restore() may need it. Without one,
    // the history has been fully replayed by now and can be dropped.
    if (!mMarks.empty()) {
        mHistory.push_back(mToken);
        mPosition = static_cast<int32_t>(mHistory.size()) - 1;
    } else {
        mHistory.clear();
        mPosition = 0;
    }
}

// The current token has to be in the history, because restore() makes it current again. Marks
// nest: each stores an index, and the latest is undone first. Marking at A and reading B and C
// gives the history A, B, C with the mark at 0.
void JSONScanner::mark() {
    if (mHistory.empty()) {
        mHistory.push_back(mToken);
        mPosition = 0;
    }
    mMarks.push_back(mPosition);
}

void JSONScanner::restore() {
    if (mMarks.empty())
        QUENDA_ILLEGAL_STATE("restore() without mark()");
    // Only the token position goes back; mCurrent and the stream stay where they are. The mark is
    // used up, so returning here a second time needs a new mark().
    mPosition = mMarks.back();
    mMarks.pop_back();
    mToken = mHistory[static_cast<size_t>(mPosition)];
}

void JSONScanner::unmark() {
    if (mMarks.empty())
        QUENDA_ILLEGAL_STATE("unmark() without mark()");
    mMarks.pop_back();
    // Tokens ahead of mPosition were already taken from the stream and must still be replayed, so
    // the history is dropped only when the current token is its last. An outer mark keeps it as
    // well.
    if (mMarks.empty() && mPosition == static_cast<int32_t>(mHistory.size()) - 1) {
        mHistory.clear();
        mPosition = 0;
    }
}

SmartPtr<JSONScanner::Token> JSONScanner::readSingleCharToken() {
    Location location = getLocation();
    Token* token;
    switch (mCurrent) {
    case ',':
        token = new CommaToken(location);
        break;
    case ':':
        token = new ColonToken(location);
        break;
    case '[':
        token = new OpenSquareBracketToken(location);
        break;
    case ']':
        token = new CloseSquareBracketToken(location);
        break;
    case '{':
        token = new OpenBraceToken(location);
        break;
    case '}':
        token = new CloseBraceToken(location);
        break;
    default:
        // Thrown before the code point is consumed, so mCurrent still holds it.
        throw UnrecognizedTokenException(mOffset, mLine, Char(mCurrent));
    }
    // Owned before readChar(), which can throw on a stream or decoding error.
    SmartPtr<Token> result(token);
    readChar();
    return result;
}

// May append nothing: "1." and "1e" get through the scanner, and judging them is left to the
// conversion in String.
void JSONScanner::readDigits(StringBuilder& text) {
    while (Char(mCurrent).isDecimalDigit()) {
        text.append(Char(mCurrent));
        readChar();
    }
}

bool JSONScanner::acceptSign(StringBuilder& text) {
    if (mCurrent != '+' && mCurrent != '-')
        return false;
    text.append(Char(mCurrent));
    readChar();
    return true;
}

bool JSONScanner::acceptExponent(StringBuilder& text) {
    if (mCurrent != 'e' && mCurrent != 'E')
        return false;
    text.append(Char(mCurrent));
    readChar();
    acceptSign(text);
    readDigits(text);
    return true;
}

// The caller has checked that mCurrent is '-' or a digit, so it is taken unseen. An exponent or a
// point makes the number real. A point after an exponent is not part of it: "1e5.2" ends at "1e5",
// and the next scan throws on the point.
SmartPtr<JSONScanner::Token> JSONScanner::readNumber() {
    Location start = getLocation();
    StringBuilder text;
    text.append(Char(mCurrent));
    readChar();
    readDigits(text);
    bool isReal = acceptExponent(text);
    if (!isReal && mCurrent == '.') {
        text.append(Char(mCurrent));
        readChar();
        readDigits(text);
        acceptExponent(text);
        isReal = true;
    }
    // mCurrent is already past the number, so end is the location of the following code point, or
    // of the last one when the text ends here.
    Location end = getLocation();
    String written(text);
    if (isReal)
        return new RealLiteralToken(start, end, written, written.asDouble());
    int64_t value = written.asInt64(10);
    // Tested from the narrowest range up, so the token type is the smallest that holds the value:
    // 127 is a byte, 128 an int16, 40000 an int32 and 3000000000 an int64.
    if (value >= -128 && value <= 127)
        return new ByteLiteralToken(start, end, value);
    if (value >= -32768 && value <= 32767)
        return new Int16LiteralToken(start, end, value);
    if (value >= INT32_MIN && value <= INT32_MAX)
        return new Int32LiteralToken(start, end, value);
    return new Int64LiteralToken(start, end, value);
}

// Builds two strings side by side: text is the source spelling with quotes and escapes, value is
// the decoded content. For "a\tb" in quotes, text has six code points and value has three. Code
// points other than the quote, the backslash and 0 are taken as they are, raw line breaks
// included.
SmartPtr<JSONScanner::Token> JSONScanner::readString() {
    Location start = getLocation();
    StringBuilder text;
    StringBuilder value;
    text.append(Char(mCurrent));
    readChar();
    // Set while the last code point of value is a high surrogate that came from a \u escape, so that the
    // escaped pair of a code point above 0xFFFF (the standard JSON form) is read back as that code point.
    bool afterEscapedHighSurrogate = false;
    for (;;) {
        if (mCurrent == 0)
            throw UnterminatedStringException(mOffset, mLine);
        if (mCurrent == '"')
            break;
        if (mCurrent != '\\') {
            text.append(Char(mCurrent));
            value.append(Char(mCurrent));
            afterEscapedHighSurrogate = false;
            readChar();
            continue;
        }
        text.append(Char(mCurrent));
        readChar();
        uint32_t escape = mCurrent;
        uint32_t decoded;
        switch (escape) {
        case 0:
            throw UnterminatedStringException(mOffset, mLine);
        case '"':
        case '/':
        case '\\':
            decoded = escape;
            break;
        case 'b':
            decoded = 8;
            break;
        case 'f':
            decoded = 12;
            break;
        case 'n':
            decoded = 10;
            break;
        case 'r':
            decoded = 13;
            break;
        case 't':
            decoded = 9;
            break;
        // decoded stays unset here; it is filled below from the four digits.
        case 'u':
            break;
        default:
            throw UnknownEscapeCharacterException(mOffset, mLine, Char(escape));
        }
        text.append(Char(escape));
        readChar();
        if (escape != 'u') {
            value.append(Char(decoded));
            afterEscapedHighSurrogate = false;
            continue;
        }
        StringBuilder digits;
        // The loop checks only for the end of the text; reading the four code points as
        // hexadecimal is left to asUInt32().
        for (int i = 0; i < 4; ++i) {
            if (mCurrent == 0)
                throw UnterminatedStringException(mOffset, mLine);
            digits.append(Char(mCurrent));
            text.append(Char(mCurrent));
            readChar();
        }
        decoded = String(digits).asUInt32(16);
        if (afterEscapedHighSurrogate && isLowSurrogate(decoded)) {
            // The high half is already the last code point of value, so it is taken off and
            // replaced by the joined one. For D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. A half without its partner stays in value unchanged.
            uint32_t high = value.getCharAt(static_cast<uint64_t>(value.getLength() - 1)).getValue();
            value.setLength(value.getLength() - 1);
            value.append(Char(0x10000u + ((high - 0xD800u) << 10) + (decoded - 0xDC00u)));
            afterEscapedHighSurrogate = false;
        } else {
            value.append(Char(decoded));
            afterEscapedHighSurrogate = isHighSurrogate(decoded);
        }
    }
    // Taken before the closing quote is consumed, so end is the location of that quote, unlike the
    // other multi-character tokens, whose end lies after them.
    Location end = getLocation();
    text.append(Char(mCurrent));
    readChar();
    return new StringLiteralToken(start, end, String(value), String(text));
}

SmartPtr<JSONScanner::Token> JSONScanner::readIdentifierOrKeyword() {
    Location start = getLocation();
    StringBuilder word;
    // Points belong to the word, so a.b is one token, but '-' ends it. The caller has checked the
    // first code point, so the word is not empty.
    for (Char c(mCurrent); c.isLetterOrDigit() || c == '_' || c == '.'; c = Char(mCurrent)) {
        word.append(c);
        readChar();
    }
    Location end = getLocation();
    String text(word);
    // Keywords must match the whole word: "nullable" is not null. An unquoted word that is no
    // keyword becomes a string literal whose text, having no quotes, equals its value.
    if (text == "null")
        return new NullToken(start, end);
    if (text == "true")
        return new BooleanLiteralToken(start, end, true);
    if (text == "false")
        return new BooleanLiteralToken(start, end, false);
    return new StringLiteralToken(start, end, text, text);
}

} // namespace base::json_scanner
