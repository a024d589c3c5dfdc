/*
 * Checks the text encodings in both directions, first with fixed vectors and then on random text
 * against iconv. encode() and decodeAll() drive the per-character calls over in-memory streams.
 * The string-reading cases take one more byte from the stream afterwards, which shows exactly how
 * far the reader got. Failures are compared by their full message, so a change of wording in the
 * encodings shows up here.
 */
#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "base/core/TextEncoding.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <functional>

#include <random>
#include <vector>

using namespace base::core;

namespace {

using Bytes = std::vector<uint8_t>;

// The stream writes through a pointer to out, so out is declared first and outlives it. A
// character that an encoding drops simply adds no bytes.
Bytes encode(TextEncoding const* encoding, std::vector<uint32_t> const& chars) {
    Bytes out;
    SmartPtr<VectorOutputStream> stream(new VectorOutputStream(&out));
    for (uint32_t c : chars)
        encoding->writeChar(Char(c), stream.get());
    return out;
}

std::vector<uint32_t> decodeAll(TextEncoding const* encoding, Bytes const& bytes) {
    SmartPtr<VectorInputStream> stream(new VectorInputStream(&bytes, BIG));
    std::vector<uint32_t> out;
    while (!stream->isEndOfStream()) {
        DecodedChars d = encoding->decodeChars(stream.get());
        out.push_back(d.first);
        // One call can deliver two characters; the second must follow the first to keep the text
        // in order.
        if (d.extra)
            out.push_back(d.second);
    }
    return out;
}

// Only E is caught, so an exception of another type reaches gtest and fails the test. If nothing
// is thrown, the marker returned at the end matches none of the expected messages.
template <typename E>
std::string messageOf(std::function<void()> const& f) {
    try {
        f();
    } catch (E const& e) {
        return e.getMessage().getStdString();
    }
    return "<no exception>";
}

// glibc's converter: the reference the encoders are checked against.
Bytes iconvConvert(char const* to, char const* from, Bytes const& input) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Four output bytes for each input byte, and some spare, is more than these conversions need,
    // so iconv can't stop early for lack of room.
    Bytes out(input.size() * 4 + 16);
    // iconv() takes a pointer to non-const char although it doesn't write to the input, hence the
    // const_cast.
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(input.data()));
    size_t inLeft = input.size();
    char* dst = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size();
    size_t result = iconv(cd, &in, &inLeft, &dst, &outLeft);
    EXPECT_NE(result, static_cast<size_t>(-1));
    iconv_close(cd);
    // iconv() lowers outLeft by what it wrote, so the difference is the length of the result.
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

TEST(TextEncoding, EncoderVectors) {
    struct Case {
        TextEncoding const* encoding;
        std::vector<uint32_t> chars;
        Bytes bytes;
    };
    // The UTF-8 row with four characters steps over the borders where one byte becomes two (0x7F,
    // 0x80) and two become three (0x7FF, 0x800). 0x110000 is out of range and yields nothing. For
    // UTF-16, 0x1F600 - 0x10000 = 0xF600 splits into 0x3D and 0x200, giving D83D DE00. Latin-1 and
    // safe ASCII write 0x3F, a question mark, for what they can't hold.
    Case const cases[] = {
        {TextEncoding::getUTF8(), {0x20AC}, {0xE2, 0x82, 0xAC}},
        {TextEncoding::getUTF8(), {0x1F600}, {0xF0, 0x9F, 0x98, 0x80}},
        {TextEncoding::getUTF8(), {0x110000}, {}},
        {TextEncoding::getUTF8(), {0x7F, 0x80, 0x7FF, 0x800}, {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80}},
        {TextEncoding::getUTF16BE(), {0x1F600}, {0xD8, 0x3D, 0xDE, 0x00}},
        {TextEncoding::getUTF16LE(), {0x1F600, 0x41}, {0x3D, 0xD8, 0x00, 0xDE, 0x41, 0x00}},
        {TextEncoding::getUTF32BE(), {0x1F600}, {0x00, 0x01, 0xF6, 0x00}},
        {TextEncoding::getUTF32LE(), {0x1F600}, {0x00, 0xF6, 0x01, 0x00}},
        {TextEncoding::getStringEncoding(), {0x41}, {0x41, 0, 0, 0}},
        {TextEncoding::getLatin1(), {0xE9, 0x20AC}, {0xE9, 0x3F}},
        {TextEncoding::getSafeASCII(), {0x41, 0xE9}, {0x41, 0x3F}},
        {TextEncoding::getExtendedASCII(), {0xFF}, {0xFF}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(encode(c.encoding, c.chars), c.bytes);
}

TEST(TextEncoding, DecoderVectors) {
    struct Case {
        TextEncoding const* encoding;
        Bytes bytes;
        std::vector<uint32_t> chars;
    };
    // The decoders don't check that a result is a valid code point: ED A0 80 gives the surrogate
    // 0xD800, an unpaired UTF-16 surrogate comes through as it is, and UTF-32 passes even
    // 0xFFFFFFFF. Code that needs valid Unicode has to check for itself.
    Case const cases[] = {
        {TextEncoding::getUTF8(), {0xE2, 0x82, 0xAC}, {0x20AC}},
        {TextEncoding::getUTF8(), {0xC0, 0x80}, {0}}, // overlong forms pass as they come
        {TextEncoding::getUTF8(), {0xED, 0xA0, 0x80}, {0xD800}},
        {TextEncoding::getUTF16BE(), {0xD8, 0x3D, 0x00, 0x41}, {0xD83D, 0x41}},
        {TextEncoding::getUTF16BE(), {0xDC, 0x00}, {0xDC00}},
        {TextEncoding::getUTF16BE(), {0xD8, 0x3D, 0xDE, 0x00}, {0x1F600}},
        {TextEncoding::getSafeASCII(), {0xFF}, {63}},
        {TextEncoding::getLatin1(), {0xFF}, {0xFF}},
        {TextEncoding::getUTF32BE(), {0xFF, 0xFF, 0xFF, 0xFF}, {0xFFFFFFFF}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(decodeAll(c.encoding, c.bytes), c.chars);
}

TEST(TextEncoding, Failures) {
    // Plain and extended ASCII throw where the safe form and Latin-1 put a question mark. The
    // message carries the character itself in UTF-8.
    EXPECT_EQ(messageOf<TextEncodingException>([] { encode(TextEncoding::getASCII(), {0xE9}); }),
              "Character '\xC3\xA9' cannot be encoded in ASCII format");
    EXPECT_EQ(messageOf<TextEncodingException>([] { encode(TextEncoding::getExtendedASCII(), {0x20AC}); }),
              "Character '\xE2\x82\xAC' cannot be encoded in Extended ASCII format");
    EXPECT_EQ(messageOf<TextDecodingException>([] { decodeAll(TextEncoding::getASCII(), {0x80}); }),
              "Invalid ASCII byte: 80");
    // 0x80 is a continuation byte without a lead, and 0xF8 begins no sequence of up to four bytes.
    // 0xC3 is a valid lead whose second byte is absent, which is reported differently.
    EXPECT_EQ(messageOf<TextDecodingException>([] { decodeAll(TextEncoding::getUTF8(), {0x80}); }),
              "Invalid UTF8 encoding");
    EXPECT_EQ(messageOf<TextDecodingException>([] { decodeAll(TextEncoding::getUTF8(), {0xF8}); }),
              "Invalid UTF8 encoding");
    EXPECT_EQ(messageOf<TextDecodingException>([] { decodeAll(TextEncoding::getUTF8(), {0xC3}); }),
              "Unexpected end of string");
}

TEST(TextEncoding, InvalidContinuationReadsTheWholeSequenceFirst) {
    Bytes bytes{0xE2, 0x28, 0xA1, 0x41};
    SmartPtr<VectorInputStream> stream(new VectorInputStream(&bytes, BIG));
    // 0xE2 announces three bytes. 0x28 is already wrong, yet 0xA1 is consumed too before the
    // throw, so a caller that catches it goes on at 0x41.
    EXPECT_THROW(TextEncoding::getUTF8()->decodeChars(stream.get()), TextDecodingException);
    EXPECT_EQ(stream->readByte(), 0x41);
}

TEST(TextEncoding, EndBeforeTheLeadByteIsEndOfStream) {
    Bytes bytes;
    SmartPtr<VectorInputStream> stream(new VectorInputStream(&bytes, BIG));
    // With no byte read at all the exception is EOSException, so a caller can tell the end of the
    // input from a sequence cut short, which gives TextDecodingException.
    EXPECT_THROW(TextEncoding::getUTF8()->decodeChars(stream.get()), EOSException);
}

TEST(TextEncoding, ReadStringCounts) {
    Bytes bytes{'a', 0xC3, 0xA9, 'b', 0, 'c', 'd'};
    {
        SmartPtr<VectorInputStream> stream(new VectorInputStream(&bytes, BIG));
        // -1 reads to the end of the stream, and the 0 doesn't stop it. The literal is in two
        // parts because b, c and d are hex digits and would otherwise be taken into the escape.
        EXPECT_EQ(TextEncoding::getUTF8()->readString(stream.get(), -1), "a\xC3\xA9" "bcd"); // the 0 is dropped
    }
    {
        SmartPtr<VectorInputStream> stream(new VectorInputStream(&bytes, BIG));
        // The count is in characters, not bytes: three characters use up four bytes here, and the
        // 0 is next.
        EXPECT_EQ(TextEncoding::getUTF8()->readString(stream.get(), 3), "a\xC3\xA9" "b");
        EXPECT_EQ(stream->readByte(), 0);
    }
    {
        SmartPtr<VectorInputStream> stream(new VectorInputStream(&bytes, BIG));
        EXPECT_TRUE(TextEncoding::getUTF8()->readString(stream.get(), 0).isEmpty());
        // Only -1 stands for "everything"; 0 and -2 both leave the stream untouched.
        EXPECT_TRUE(TextEncoding::getUTF8()->readString(stream.get(), -2).isEmpty());
        EXPECT_EQ(stream->readByte(), 'a');
    }
}

TEST(TextEncoding, ReadStringUptoChar) {
    Bytes bytes{'o', 'n', 'e', '\n', 't', 'w', 'o', '\n'};
    SmartPtr<VectorInputStream> stream(new VectorInputStream(&bytes, BIG));
    EXPECT_EQ(TextEncoding::getUTF8()->readStringUptoChar(stream.get(), Char(10u), -1), "one");
    // The end character was consumed but not returned, so the next read starts on the following
    // line.
    EXPECT_EQ(stream->readByte(), 't');
    // The 't' is gone already, and the limit of 1 ends the text after 'w', well before the
    // newline.
    EXPECT_EQ(TextEncoding::getUTF8()->readStringUptoChar(stream.get(), Char(10u), 1), "w");
}

TEST(TextEncoding, ByteLengths) {
    unsigned short const utf16[] = {1, 2, 3, 0};
    unsigned int const utf32[] = {1, 2, 0};
    // The length is in bytes and leaves out the closing zero unit: three units of 2 bytes, then
    // two units of 4.
    EXPECT_EQ(TextEncoding::getUTF16LE()->getByteLength(utf16), 6u);
    EXPECT_EQ(TextEncoding::getUTF32LE()->getByteLength(utf32), 8u);
    EXPECT_EQ(TextEncoding::getUTF8()->getByteLength("\xC3\xA9x"), 3u);
    // Latin-1 writes one byte per character and still reports 4, so treat this as an upper bound
    // and not as a size.
    EXPECT_EQ(TextEncoding::getLatin1()->getMaxBytesPerChar(), 4);
    EXPECT_EQ(TextEncoding::getUTF16BE()->getMinBytesPerChar(), 2);
}

TEST(TextEncoding, AgreesWithIconvOnRandomText) {
    // The fixed seed repeats the same text on each run, so a failure can be reproduced.
    std::mt19937 random(12345);
    std::uniform_int_distribution<uint32_t> plane(0, 3);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint32_t> chars;
        for (int i = 0; i < 200; ++i) {
            uint32_t c;
            // Each branch covers one UTF-8 length, from one byte to four, so all four come up
            // about equally often. 0 is left out because decoding into a String stops there, and
            // the surrogates from 0xD800 to 0xDFFF because iconv refuses them.
            switch (plane(random)) {
            case 0:
                c = std::uniform_int_distribution<uint32_t>(1, 0x7F)(random);
                break;
            case 1:
                c = std::uniform_int_distribution<uint32_t>(0x80, 0x7FF)(random);
                break;
            case 2:
                c = std::uniform_int_distribution<uint32_t>(0x800, 0xD7FF)(random);
                break;
            default:
                c = std::uniform_int_distribution<uint32_t>(0x10000, 0x10FFFF)(random);
            }
            chars.push_back(c);
        }
        Bytes utf32le = encode(TextEncoding::getUTF32LE(), chars);
        Bytes utf8 = encode(TextEncoding::getUTF8(), chars);
        EXPECT_EQ(utf8, iconvConvert("UTF-8", "UTF-32LE", utf32le));
        EXPECT_EQ(encode(TextEncoding::getUTF16BE(), chars), iconvConvert("UTF-16BE", "UTF-32LE", utf32le));
        EXPECT_EQ(encode(TextEncoding::getUTF16LE(), chars), iconvConvert("UTF-16LE", "UTF-32LE", utf32le));
        String decoded(utf8.data(), static_cast<int>(utf8.size()), TextEncoding::getUTF8());
        // This is an ASSERT because the loop below indexes decoded by the length of chars.
        ASSERT_EQ(decoded.getLength(), chars.size());
        for (size_t i = 0; i < chars.size(); ++i)
            ASSERT_EQ(decoded.getCharAt(i).getValue(), chars[i]);
        // These bytes come from iconv, so the UTF-16 decoder is tested without relying on the
        // encoder beside it.
        Bytes utf16 = iconvConvert("UTF-16BE", "UTF-32LE", utf32le);
        EXPECT_EQ(String(utf16.data(), static_cast<int>(utf16.size()), TextEncoding::getUTF16BE()), decoded);
    }
}
