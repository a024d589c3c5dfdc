// Splits the text form of a model path ("r#2/m", "$rel", member ids) into tokens, each with the location
// where it starts and ends. While a mark is set every token read is kept, so that restore() can hand the
// same tokens out again: a reader can try one reading and fall back to another.
//
// One thread only. Tokens are immutable and may outlive the scanner.
#pragma once

#include "base/core/Char.h"
#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/TextEncoding.h"
#include "pindra/path_scanner/ModelPathException.h"

#include <cstdint>
#include <vector>

namespace pindra::path_scanner {

class ModelPathScanner : public base::core::Object {
public:
    class Location {
    public:
        Location(int line, int column, int offset) noexcept : mLine(line), mColumn(column), mOffset(offset) {}
        virtual ~Location() = default;
        Location(Location const&) = default;
        Location& operator=(Location const&) = default;

        virtual int32_t getLine() const { return mLine; }
        virtual int32_t getColumn() const { return mColumn; }
        virtual int32_t getOffset() const { return mOffset; }
        // "Line L Column C Offset O"
        virtual base::core::String toString() const;

    private:
        int32_t mLine;
        int32_t mColumn;
        int32_t mOffset;
    };

    class Token : public base::core::Object {
    public:
        Location getStartLocation() const noexcept { return mStart; }
        virtual Location getEndLocation() const = 0;
        virtual base::core::String toString() const { return getText(); }
        virtual base::core::String getText() const = 0;
        virtual base::core::String getTokenName() const = 0;
        base::core::String asString() const override { return toString(); }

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

    class SlashToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit SlashToken(Location const& start) noexcept : SingleCharToken(start) {}
        base::core::String getText() const override;
        base::core::String getTokenName() const override { return NAME; }
    };

    class HashToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit HashToken(Location const& start) noexcept : SingleCharToken(start) {}
        base::core::String getText() const override;
        base::core::String getTokenName() const override { return NAME; }
    };

    class DollarToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit DollarToken(Location const& start) noexcept : SingleCharToken(start) {}
        base::core::String getText() const override;
        base::core::String getTokenName() const override { return NAME; }
    };

    class EOSToken : public SingleCharToken {
    public:
        static base::core::String const NAME;
        explicit EOSToken(Location const& start) noexcept : SingleCharToken(start) {}
        base::core::String getText() const override { return base::core::String(); }
        base::core::String getTokenName() const override { return NAME; }
    };

    class MultiCharToken : public Token {
    public:
        MultiCharToken(Location const& start, Location const& end) noexcept : Token(start), mEnd(end) {}
        Location getEndLocation() const override { return mEnd; }

    private:
        Location mEnd;
    };

    class LiteralToken : public MultiCharToken {
    public:
        using MultiCharToken::MultiCharToken;
    };

    class IntegerLiteralToken : public LiteralToken {
    public:
        static base::core::String const NAME;
        IntegerLiteralToken(Location const& start, Location const& end, base::core::String const& text)
            : LiteralToken(start, end), mText(text) {}
        base::core::String getText() const override { return mText; }
        base::core::String getTokenName() const override { return NAME; }

    private:
        base::core::String mText;
    };

    // The text is the value's decimal form, not the characters read (007 has the text 7).
    class Int64LiteralToken : public IntegerLiteralToken {
    public:
        static base::core::String const NAME;
        Int64LiteralToken(Location const& start, Location const& end, int64_t value);
        base::core::String getTokenName() const override { return NAME; }
        virtual int64_t getInt64Value() const { return mValue; }

    private:
        int64_t mValue;
    };

    // Only for values that fit in int32.
    class Int32LiteralToken : public Int64LiteralToken {
    public:
        static base::core::String const NAME;
        Int32LiteralToken(Location const& start, Location const& end, int value)
            : Int64LiteralToken(start, end, value) {}
        base::core::String getTokenName() const override { return NAME; }
        virtual int32_t getInt32Value() const { return static_cast<int32_t>(getInt64Value()); }
    };

    class IdentifierToken : public Token {
    public:
        static base::core::String const NAME;
        IdentifierToken(Location const& start, base::core::String const& text) : Token(start), mText(text) {}
        // Just past the last character; identifiers never span lines.
        Location getEndLocation() const override;
        base::core::String getText() const override { return mText; }
        base::core::String getTokenName() const override { return NAME; }

    private:
        base::core::String mText;
    };

    // The offset and line are the scanner's when the error was found.
    class Exception : public ModelPathException {
    public:
        Exception(base::core::String const& message, int offset, int line)
            : ModelPathException(message), mOffset(offset), mLine(line) {}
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

    // For string literals, which path text does not have; the scanner never raises it.
    class UnknownEscapeCharacterException : public Exception {
    public:
        UnknownEscapeCharacterException(int offset, int line, base::core::Char c);
        QUENDA_EXCEPTION_CLONE(UnknownEscapeCharacterException)
        base::core::Char getChar() const noexcept { return mChar; }

    private:
        base::core::Char mChar;
    };

    // For string literals, which path text does not have; the scanner never raises it.
    class UnterminatedStringException : public Exception {
    public:
        UnterminatedStringException(int offset, int line);
        QUENDA_EXCEPTION_CLONE(UnterminatedStringException)
    };

    // A new scanner on the stream, standing on the first token.
    static base::core::SmartPtr<ModelPathScanner> create(base::core::InputStream* stream);
    static base::core::SmartPtr<ModelPathScanner> create(base::core::String const& text);

    ModelPathScanner() noexcept = default;
    ~ModelPathScanner() override;
    // Replaces the stream and stands on its first token.
    void init(base::core::InputStream* stream);

    virtual void close();
    // Null only after a number that did not convert.
    virtual Token* getToken() const { return mToken.get(); }
    virtual void readToken();
    // Returns the current code point (0 at the end).
    virtual base::core::Char skipWhitespace();
    // The steps of readToken; each stands on the first code point after what it read.
    virtual base::core::SmartPtr<Token> readSingleCharToken();
    virtual base::core::SmartPtr<Token> readIdentifier();
    virtual base::core::SmartPtr<Token> readNumber();
    virtual void readChar();
    virtual bool isMarked() const { return !mMarks.empty(); }
    // Each mark() is followed by exactly one restore() or unmark(); marks nest.
    virtual void mark();
    virtual void restore();
    virtual void unmark();

    // The location of the current code point.
    Location getLocation() const noexcept { return Location(mLine, mColumn, mOffset); }

protected:
    void rememberToken();

private:
    base::core::SmartPtr<base::core::InputStream> mStream;
    base::core::DecodedChars mBuffer;
    uint8_t mBufferCount = 0;
    uint32_t mBufferIndex = 2; // past the end: the first read decodes
    uint32_t mCurrent = 0;
    base::core::SmartPtr<Token> mToken;
    int32_t mOffset = 0;
    int32_t mLine = 1;
    int32_t mColumn = 1;
    std::vector<base::core::SmartPtr<Token>> mRemembered;
    std::vector<uint32_t> mMarks;
    uint32_t mReplayPosition = 0;
    bool mIsLineFeed = false;
};

} // namespace pindra::path_scanner
