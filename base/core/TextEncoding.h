// Text encodings: stateless singletons that turn code points into bytes on an output stream and bytes
// from an input stream into code points. No lookup by name, no byte-order marks. Any thread.
#pragma once

#include "base/core/Char.h"
#include "base/core/String.h"

#include <cstddef>
#include <cstdint>

namespace base::core {

class InputStream;
class OutputStream;

enum EndianMode : int32_t {
    BIG = 0,
    LITTLE = 1,
};

// One decoding step: one code point, or two when a UTF-16 high surrogate was not followed by a low one.
struct DecodedChars {
    uint32_t first = 0;
    uint32_t second = 0;
    uint8_t extra = 0;
};

class TextEncoding {
public:
    virtual ~TextEncoding() {}
    virtual void writeChar(Char c, OutputStream* out) const = 0;
    virtual void writeString(String const& text, OutputStream* out) const;
    // Transcodes a zero-terminated UTF-8 text.
    virtual void writeString(char const* utf8, OutputStream* out) const;
    virtual DecodedChars decodeChars(InputStream* in) const = 0;
    virtual String readString(InputStream* in, int count) const;
    virtual String readStringUptoChar(InputStream* in, Char terminator, int count) const;
    virtual int getMinBytesPerChar() const = 0;
    virtual int getMaxBytesPerChar() const = 0;
    virtual size_t getByteLength(void const* text) const = 0;

    static TextEncoding const* getASCII();
    static TextEncoding const* getSafeASCII();
    static TextEncoding const* getExtendedASCII();
    static TextEncoding const* getLatin1();
    static TextEncoding const* getUTF8();
    static TextEncoding const* getOSDefault() { return getUTF8(); }
    static TextEncoding const* getOSAPIDefault() { return getUTF8(); }
    static TextEncoding const* getUTF16LE();
    static TextEncoding const* getUTF16BE();
    static TextEncoding const* getUTF32LE();
    static TextEncoding const* getUTF32BE();
    // The in-memory form of String: 32-bit little-endian units.
    static TextEncoding const* getStringEncoding() { return getUTF32LE(); }

    static size_t utf16ByteLen(void const* text);
    static size_t utf32ByteLen(void const* text);
};

class OneByteEncoding : public TextEncoding {
public:
    int getMinBytesPerChar() const override { return 1; }
    int getMaxBytesPerChar() const override { return 1; }
    size_t getByteLength(void const* text) const override;
};

class ASCIIEncoding : public OneByteEncoding {
public:
    void writeChar(Char c, OutputStream* out) const override;
    DecodedChars decodeChars(InputStream* in) const override;
};

class SafeASCIIEncoding : public OneByteEncoding {
public:
    void writeChar(Char c, OutputStream* out) const override;
    DecodedChars decodeChars(InputStream* in) const override;
};

class ExtendedASCIIEncoding : public OneByteEncoding {
public:
    void writeChar(Char c, OutputStream* out) const override;
    DecodedChars decodeChars(InputStream* in) const override;
};

class Latin1Encoding : public OneByteEncoding {
public:
    void writeChar(Char c, OutputStream* out) const override;
    DecodedChars decodeChars(InputStream* in) const override;
    int getMaxBytesPerChar() const override { return 4; }
};

class UTF8Encoding : public TextEncoding {
public:
    void writeChar(Char c, OutputStream* out) const override;
    void writeString(String const& text, OutputStream* out) const override;
    DecodedChars decodeChars(InputStream* in) const override;
    int getMinBytesPerChar() const override { return 1; }
    int getMaxBytesPerChar() const override { return 4; }
    size_t getByteLength(void const* text) const override;

    // Appends the UTF-8 form of c to out (at most 4 bytes); returns the number of bytes. Nothing for c > 0x10FFFF.
    static int encode(uint32_t c, uint8_t* out) noexcept;
};

class UTF16Encoding : public TextEncoding {
public:
    explicit UTF16Encoding(EndianMode mode) : mEndianMode(mode) {}
    void writeChar(Char c, OutputStream* out) const override;
    DecodedChars decodeChars(InputStream* in) const override;
    int getMinBytesPerChar() const override { return 2; }
    int getMaxBytesPerChar() const override { return 2; }
    size_t getByteLength(void const* text) const override { return utf16ByteLen(text); }
    EndianMode getEndianMode() const { return mEndianMode; }

private:
    EndianMode mEndianMode;
};

class UTF32Encoding : public TextEncoding {
public:
    explicit UTF32Encoding(EndianMode mode) : mEndianMode(mode) {}
    void writeChar(Char c, OutputStream* out) const override;
    DecodedChars decodeChars(InputStream* in) const override;
    int getMinBytesPerChar() const override { return 4; }
    int getMaxBytesPerChar() const override { return 4; }
    size_t getByteLength(void const* text) const override { return utf32ByteLen(text); }
    EndianMode getEndianMode() const { return mEndianMode; }

private:
    EndianMode mEndianMode;
};

} // namespace base::core
