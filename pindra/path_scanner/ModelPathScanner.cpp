#include "pindra/path_scanner/ModelPathScanner.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"

namespace pindra::path_scanner {

using base::core::Char;
using base::core::EOSException;
using base::core::InputStream;
using base::core::NumberFormatException;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;
using base::core::StringInputStream;

namespace {

bool isAsciiLetter(uint32_t c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(uint32_t c) noexcept {
    return Char(c).isDigit(10);
}

} // namespace

String const ModelPathScanner::SlashToken::NAME QUENDA_AT_PROCESS_START(5)("'/'");
String const ModelPathScanner::HashToken::NAME QUENDA_AT_PROCESS_START(5)("'#'");
String const ModelPathScanner::DollarToken::NAME QUENDA_AT_PROCESS_START(5)("'$'");
String const ModelPathScanner::EOSToken::NAME QUENDA_AT_PROCESS_START(5)("end of stream");
String const ModelPathScanner::IntegerLiteralToken::NAME QUENDA_AT_PROCESS_START(5)("integer literal");
String const ModelPathScanner::Int64LiteralToken::NAME QUENDA_AT_PROCESS_START(5)("int64 literal");
String const ModelPathScanner::Int32LiteralToken::NAME QUENDA_AT_PROCESS_START(5)("int32 literal");
String const ModelPathScanner::IdentifierToken::NAME QUENDA_AT_PROCESS_START(5)("identifier");

String ModelPathScanner::Location::toString() const {
    return String(StringBuilder("Line ") + mLine + " Column " + mColumn + " Offset " + mOffset);
}

String ModelPathScanner::SlashToken::getText() const {
    return String("/");
}

String ModelPathScanner::HashToken::getText() const {
    return String("#");
}

String ModelPathScanner::DollarToken::getText() const {
    return String("$");
}

ModelPathScanner::Int64LiteralToken::Int64LiteralToken(Location const& start, Location const& end, int64_t value)
    : IntegerLiteralToken(start, end, String(StringBuilder() + static_cast<long long>(value))), mValue(value) {}

ModelPathScanner::Location ModelPathScanner::IdentifierToken::getEndLocation() const {
    Location start = getStartLocation();
    int32_t length = static_cast<int32_t>(mText.getLength());
    return Location(start.getLine(), start.getColumn() + length, start.getOffset() + length);
}

ModelPathScanner::UnrecognizedTokenException::UnrecognizedTokenException(int offset, int line, Char c)
    : Exception(String(StringBuilder("Unrecognized token ") + c + " at " + line + " offset " + offset), offset, line),
      mChar(c) {}

ModelPathScanner::UnknownEscapeCharacterException::UnknownEscapeCharacterException(int offset, int line, Char c)
    : Exception(String(StringBuilder("Unknown escape character in string literal at ") + offset + " line " + line),
                offset, line),
      mChar(c) {}

ModelPathScanner::UnterminatedStringException::UnterminatedStringException(int offset, int line)
    : Exception(String(StringBuilder("Unterminated string on line ") + line + " offset " + offset), offset, line) {}

SmartPtr<ModelPathScanner> ModelPathScanner::create(InputStream* stream) {
    SmartPtr<ModelPathScanner> scanner(new ModelPathScanner);
    scanner->init(stream);
    return scanner;
}

SmartPtr<ModelPathScanner> ModelPathScanner::create(String const& text) {
    SmartPtr<InputStream> stream(new StringInputStream(text));
    return create(stream.get());
}

ModelPathScanner::~ModelPathScanner() = default;

void ModelPathScanner::init(InputStream* stream) {
    mStream = stream;
    mBufferIndex = 2;
    mBufferCount = 0;
    mCurrent = 1; // anything but the end, so that readChar reads
    mIsLineFeed = false;
    readChar();
    mOffset = 0;
    mLine = 1;
    mColumn = 1;
    mRemembered.clear();
    mMarks.clear();
    mReplayPosition = 0;
    readToken();
}

void ModelPathScanner::close() {
    if (mStream)
        mStream->close();
}

void ModelPathScanner::readChar() {
    // Once the stream has ended it is not asked again.
    if (mCurrent == 0)
        return;
    uint32_t next;
    if (mBufferIndex <= mBufferCount) {
        next = mBufferIndex == 0 ? mBuffer.first : mBuffer.second;
        ++mBufferIndex;
    } else {
        try {
            mBuffer = mStream->decodeChars();
        } catch (EOSException const&) {
            mCurrent = 0;
            return;
        }
        mBufferCount = mBuffer.extra;
        next = mBuffer.first;
        mBufferIndex = 1;
    }
    mCurrent = next;
    ++mOffset;
    if (mIsLineFeed) {
        ++mLine;
        mColumn = 1;
    } else {
        ++mColumn;
    }
    mIsLineFeed = next == 10;
}

Char ModelPathScanner::skipWhitespace() {
    while (mCurrent == '\t' || mCurrent == '\n' || mCurrent == '\r' || mCurrent == ' ')
        readChar();
    return Char(mCurrent);
}

void ModelPathScanner::readToken() {
    if (!mRemembered.empty() && mReplayPosition + 1 < mRemembered.size()) {
        ++mReplayPosition;
        mToken = mRemembered[mReplayPosition];
        return;
    }
    mToken = nullptr;
    skipWhitespace();
    if (mCurrent == 0) {
        mToken = new EOSToken(getLocation());
        return;
    }
    if (mCurrent == '-' || isDigit(mCurrent))
        mToken = readNumber();
    else if (isAsciiLetter(mCurrent) || mCurrent == '_')
        mToken = readIdentifier();
    else
        mToken = readSingleCharToken();
    rememberToken();
}

void ModelPathScanner::rememberToken() {
    if (!mMarks.empty()) {
        mRemembered.push_back(mToken);
        mReplayPosition = static_cast<uint32_t>(mRemembered.size() - 1);
    } else {
        mRemembered.clear();
        mReplayPosition = 0;
    }
}

SmartPtr<ModelPathScanner::Token> ModelPathScanner::readSingleCharToken() {
    Location location = getLocation();
    SmartPtr<Token> token;
    switch (mCurrent) {
    case '$':
        token = new DollarToken(location);
        break;
    case '/':
        token = new SlashToken(location);
        break;
    case '#':
        token = new HashToken(location);
        break;
    default:
        throw UnrecognizedTokenException(mOffset, mLine, Char(mCurrent));
    }
    readChar();
    return token;
}

SmartPtr<ModelPathScanner::Token> ModelPathScanner::readIdentifier() {
    Location start = getLocation();
    StringBuilder text;
    do {
        text.append(Char(mCurrent));
        readChar();
    } while (mCurrent != 0 && (isAsciiLetter(mCurrent) || isDigit(mCurrent) || mCurrent == '.' || mCurrent == '_'));
    return new IdentifierToken(start, String(text));
}

SmartPtr<ModelPathScanner::Token> ModelPathScanner::readNumber() {
    Location start = getLocation();
    StringBuilder text;
    text.append(Char(mCurrent));
    readChar();
    while (isDigit(mCurrent)) {
        text.append(Char(mCurrent));
        readChar();
    }
    String written(text);
    // Not the current location: at the end of the input that stays on the last digit. A number never
    // spans lines, so the position just past it is its start advanced by its length.
    int32_t length = static_cast<int32_t>(written.getLength());
    Location end(start.getLine(), start.getColumn() + length, start.getOffset() + length);
    int64_t value;
    try {
        value = written.asInt64(10);
    } catch (NumberFormatException const&) {
        QUENDA_ASSERT_FAILED(StringBuilder("Not implemented: ") + "Number is too large");
        return nullptr;
    }
    if (value >= INT32_MIN && value <= INT32_MAX)
        return new Int32LiteralToken(start, end, static_cast<int>(value));
    return new Int64LiteralToken(start, end, value);
}

void ModelPathScanner::mark() {
    if (mReplayPosition < mRemembered.size()) {
        mMarks.push_back(mReplayPosition);
        return;
    }
    mRemembered.push_back(mToken);
    mMarks.push_back(0);
    mReplayPosition = 0;
}

void ModelPathScanner::restore() {
    if (mMarks.empty())
        QUENDA_ILLEGAL_STATE("restore() without mark()");
    mReplayPosition = mMarks.back();
    mMarks.pop_back();
    mToken = mRemembered[mReplayPosition];
}

void ModelPathScanner::unmark() {
    if (mMarks.empty())
        QUENDA_ILLEGAL_STATE("unmark() without mark()");
    mMarks.pop_back();
    if (mMarks.empty() && mReplayPosition + 1 == mRemembered.size()) {
        mRemembered.clear();
        mReplayPosition = 0;
    }
}

} // namespace pindra::path_scanner
