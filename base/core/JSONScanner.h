// The tokenizer under the JSON object reader. It pulls code points from an input stream through the
// stream's text encoding, keeps line, column and offset (in code points) for every token, types integer
// literals by the narrowest class that holds them and takes bare words as strings, so member names need
// no quotes. mark/restore let the reader look ahead: while a mark is set every token read is kept in a
// history, and after restore the kept tokens are handed out again before the stream is read further.
//
// One thread only. The scanner owns its stream and its tokens; tokens are immutable and may outlive it.
// Nothing recurses and nothing is kept beyond the tokens of the input, so hostile text costs at most
// memory in proportion to its size (the history, while a mark is held).
#pragma once

#include "base/core/InputStream.h"
#include "base/core/JSONException.h"
#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"

#include <cstdint>
#include <vector>

namespace base::json_scanner {

class JSONScanner : public base::core::Object {
public:
    class Location {
    public:
        Location(int line, int column, int offset) noexcept : mLine(line), mColumn(column), mOffset(offset) {}

        int32_t getLine() const noexcept { return mLine; }
        int32_t getColumn() const noexcept { return mColumn; }
        int32_t getOffset() const noexcept { return mOffset; }
        // "line L, column C, offset O"
        base::core::String asString() const;

    private:
        int32_t mLine;
        int32_t mColumn;
        int32_t mOffset;
    };

    // ---- Tokens. Readers test the kind by class: the integer classes form a chain, so a byte literal
    // is also an int16, int32, int64, integer and numeric literal.

    class Token : public base::core::Object {
    public:
        Location getStartLocation() const noexcept { return mStart; }
        virtual Location getEndLocation() const = 0;
        virtual base::core::String getText() const = 0;
        virtual base::core::String getTypeName() const = 0;
        base::core::String asString() const override { return getText(); }

    protected:
        explicit Token(Location const& start) noexcept : mStart(start) {}

    private:
        Location mStart;
    };

    class SingleCharToken : public Token {
    public:
        Location getEndLocation() const override { return getStartLocation(); }

    protected:
        using Token::Token;
    };

    class CommaToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit CommaToken(Location const& location) noexcept : SingleCharToken(location) {}
        base::core::String getText() const override;
        base::core::String getTypeName() const override { return NAME; }
    };

    class ColonToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit ColonToken(Location const& location) noexcept : SingleCharToken(location) {}
        base::core::String getText() const override;
        base::core::String getTypeName() const override { return NAME; }
    };

    class OpenSquareBracketToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit OpenSquareBracketToken(Location const& location) noexcept : SingleCharToken(location) {}
        base::core::String getText() const override;
        base::core::String getTypeName() const override { return NAME; }
    };

    class CloseSquareBracketToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit CloseSquareBracketToken(Location const& location) noexcept : SingleCharToken(location) {}
        base::core::String getText() const override;
        base::core::String getTypeName() const override { return NAME; }
    };

    class OpenBraceToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit OpenBraceToken(Location const& location) noexcept : SingleCharToken(location) {}
        base::core::String getText() const override;
        base::core::String getTypeName() const override { return NAME; }
    };

    class CloseBraceToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit CloseBraceToken(Location const& location) noexcept : SingleCharToken(location) {}
        base::core::String getText() const override;
        base::core::String getTypeName() const override { return NAME; }
    };

    class EOSToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit EOSToken(Location const& location) noexcept : SingleCharToken(location) {}
        base::core::String getText() const override { return base::core::String(); }
        base::core::String getTypeName() const override { return NAME; }
    };

    class MultiCharToken : public Token {
    public:
        Location getEndLocation() const override { return mEnd; }

    protected:
        MultiCharToken(Location const& start, Location const& end) noexcept : Token(start), mEnd(end) {}

    private:
        Location mEnd;
    };

    class LiteralToken : public MultiCharToken {
    protected:
        using MultiCharToken::MultiCharToken;
    };

    class StringLiteralToken : public LiteralToken {
    public:
        static base::core::String const NAME;
        // value: the decoded text; text: as written, quotes included, or the bare word.
        StringLiteralToken(Location const& start, Location const& end, base::core::String const& value,
                           base::core::String const& text)
            : LiteralToken(start, end), mValue(value), mText(text) {}
        base::core::String getText() const override { return mText; }
        base::core::String getTypeName() const override { return NAME; }
        virtual base::core::String getValue() const { return mValue; }

    private:
        base::core::String mValue;
        base::core::String mText;
    };

    class BooleanLiteralToken : public LiteralToken {
    public:
        static base::core::String const NAME;
        BooleanLiteralToken(Location const& start, Location const& end, bool value) noexcept
            : LiteralToken(start, end), mValue(value) {}
        base::core::String getText() const override;
        base::core::String getTypeName() const override { return NAME; }
        bool getValue() const noexcept { return mValue; }

    private:
        bool mValue;
    };

    class NullToken : public LiteralToken {
    public:
        static base::core::String const NAME;
        NullToken(Location const& start, Location const& end) noexcept : LiteralToken(start, end) {}
        base::core::String getText() const override;
        base::core::String getTypeName() const override { return NAME; }
    };

    class NumericLiteralToken : public LiteralToken {
    public:
        static base::core::String const NAME;
        base::core::String getText() const override { return mText; }
        base::core::String getTypeName() const override { return NAME; }
        virtual float getFloatValue() const = 0;
        virtual double getDoubleValue() const = 0;

    protected:
        NumericLiteralToken(Location const& start, Location const& end, base::core::String const& text)
            : LiteralToken(start, end), mText(text) {}

    private:
        base::core::String mText;
    };

    class RealLiteralToken : public NumericLiteralToken {
    public:
        static base::core::String const NAME;
        // text: as written.
        RealLiteralToken(Location const& start, Location const& end, base::core::String const& text, double value)
            : NumericLiteralToken(start, end, text), mValue(value) {}
        base::core::String getTypeName() const override { return NAME; }
        float getFloatValue() const override { return static_cast<float>(mValue); }
        double getDoubleValue() const override { return mValue; }

    private:
        double mValue;
    };

    class IntegerLiteralToken : public NumericLiteralToken {
    public:
        static base::core::String const NAME;
        base::core::String getTypeName() const override { return NAME; }

    protected:
        using NumericLiteralToken::NumericLiteralToken;
    };

    // The text of an integer token is the decimal form of its value, not the characters as written
    // (007 has the text 7). Use the class that fits the value (see readNumber); the constructors do not check.
    class Int64LiteralToken : public IntegerLiteralToken {
    public:
        static base::core::String const NAME;
        Int64LiteralToken(Location const& start, Location const& end, int64_t value);
        base::core::String getTypeName() const override { return NAME; }
        float getFloatValue() const override { return static_cast<float>(mValue); }
        double getDoubleValue() const override { return static_cast<double>(mValue); }
        virtual int64_t getInt64Value() const { return mValue; }

    private:
        int64_t mValue;
    };

    class Int32LiteralToken : public Int64LiteralToken {
    public:
        static base::core::String const NAME;
        using Int64LiteralToken::Int64LiteralToken;
        base::core::String getTypeName() const override { return NAME; }
        virtual int32_t getInt32Value() const { return static_cast<int32_t>(getInt64Value()); }
    };

    class Int16LiteralToken : public Int32LiteralToken {
    public:
        static base::core::String const NAME;
        using Int32LiteralToken::Int32LiteralToken;
        base::core::String getTypeName() const override { return NAME; }
        virtual int16_t getInt16Value() const { return static_cast<int16_t>(getInt64Value()); }
    };

    class ByteLiteralToken : public Int16LiteralToken {
    public:
        static base::core::String const NAME;
        using Int16LiteralToken::Int16LiteralToken;
        base::core::String getTypeName() const override { return NAME; }
        virtual int8_t getByteValue() const { return static_cast<int8_t>(getInt64Value()); }
    };

    // ---- Lexical errors. The offset and line are the scanner's when the error was found.

    class Exception : public JSONException {
    public:
        Exception(base::core::String const& message, int offset, int line)
            : JSONException(message), mOffset(offset), mLine(line) {}
        QUENDA_EXCEPTION_CLONE(Exception)
        virtual int32_t getOffset() const { return mOffset; }
        virtual int32_t getLine() const { return mLine; }

    private:
        int32_t mOffset;
        int32_t mLine;
    };

    class UnrecognizedTokenException : public Exception {
    public:
        UnrecognizedTokenException(int offset, int line, base::core::Char c);
        QUENDA_EXCEPTION_CLONE(UnrecognizedTokenException)
        base::core::Char getChar() const noexcept { return mChar; }

    private:
        base::core::Char mChar;
    };

    class UnterminatedStringException : public Exception {
    public:
        UnterminatedStringException(int offset, int line);
        QUENDA_EXCEPTION_CLONE(UnterminatedStringException)
    };

    class UnknownEscapeCharacterException : public Exception {
    public:
        UnknownEscapeCharacterException(int offset, int line, base::core::Char c);
        QUENDA_EXCEPTION_CLONE(UnknownEscapeCharacterException)
        base::core::Char getChar() const noexcept { return mChar; }

    private:
        base::core::Char mChar;
    };

    // ---- The scanner.

    // A new scanner on the stream, standing on the first token.
    static base::core::SmartPtr<JSONScanner> create(base::core::InputStream* stream);
    // The same over the code points of the text.
    static base::core::SmartPtr<JSONScanner> create(base::core::String const& text);

    // The two steps of create; the tab size may be set between them.
    JSONScanner() noexcept = default;
    ~JSONScanner() override;
    void init(base::core::InputStream* stream);

    virtual void close();
    virtual Token* getToken() const { return mToken.get(); }
    virtual void readToken();
    virtual bool isMarked() const { return !mMarks.empty(); }
    // Each mark() is followed by exactly one restore() or unmark(); marks nest.
    virtual void mark();
    virtual void restore();
    virtual void unmark();

    // The location of the current code point.
    Location getLocation() const noexcept { return Location(mLine, mColumn, mOffset); }
    // Must be at least 1.
    void setTabSize(int tabSize);
    int32_t getTabSize() const noexcept { return mTabSize; }

    // Skips space, tab, line feed and carriage return; returns the current code point (0 at the end).
    base::core::Char skipWhitespace();

protected:
    // The steps of readToken.
    void readChar();
    base::core::SmartPtr<Token> readNumber();
    base::core::SmartPtr<Token> readString();
    base::core::SmartPtr<Token> readIdentifierOrKeyword();
    base::core::SmartPtr<Token> readSingleCharToken();
    void readDigits(base::core::StringBuilder& text);
    bool acceptSign(base::core::StringBuilder& text);
    bool acceptExponent(base::core::StringBuilder& text);
    void rememberToken();

private:
    // The next code point from pending, refilled from the stream; false when the stream has ended.
    bool takeCodePoint(uint32_t& c);

    base::core::SmartPtr<base::core::InputStream> mStream;
    base::core::DecodedChars mPending;
    int32_t mPendingIndex = 1; // past mPending.extra: used up
    uint32_t mCurrent = 0;
    base::core::SmartPtr<Token> mToken;
    int32_t mOffset = 0;
    int32_t mLine = 1;
    int32_t mColumn = 1;
    std::vector<base::core::SmartPtr<Token>> mHistory;
    std::vector<int32_t> mMarks;
    int32_t mPosition = 0;
    int32_t mTabSize = 4;
};

} // namespace base::json_scanner
