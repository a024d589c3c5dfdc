#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace base::core;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes written(EndianMode mode, std::function<void(OutputStream&)> const& write) {
    Bytes out;
    SmartPtr<VectorOutputStream> stream(new VectorOutputStream(&out, mode));
    write(*stream);
    return out;
}

String fromCodePoints(std::vector<uint32_t> chars) {
    chars.push_back(0);
    return String(chars.data());
}

// Records every transfer it receives; delivers reads in pieces of at most `chunk` bytes.
class RecordingStream : public OutputStream {
public:
    RecordingStream() : OutputStream(nullptr, BIG) {}
    void writeBytes(uint8_t const* data, size_t count) override {
        writes.emplace_back(data, data + count);
    }
    void flush() override { ++flushes; }
    std::vector<Bytes> writes;
    int flushes = 0;
};

class TrickleStream : public AbstractInputStream {
public:
    TrickleStream(Bytes bytes, size_t chunk) : AbstractInputStream(nullptr, BIG), mBytes(std::move(bytes)), mChunk(chunk) {}
    size_t readBytes(uint8_t* dst, size_t maxCount) override {
        ++calls;
        lastRequest = maxCount;
        size_t n = std::min({maxCount, mChunk, mBytes.size() - mPosition});
        std::memcpy(dst, mBytes.data() + mPosition, n);
        mPosition += n;
        return n;
    }
    int calls = 0;
    size_t lastRequest = 0;

private:
    Bytes mBytes;
    size_t mChunk;
    size_t mPosition = 0;
};

} // namespace

TEST(BinaryString, WireVectors) {
    struct Case {
        String text;
        EndianMode mode;
        Bytes bytes;
    };
    Case const cases[] = {
        {String(), BIG, {0, 0, 0, 0}},
        {String("abc"), BIG, {0, 0, 0, 3, 0x61, 0x62, 0x63}},
        {fromCodePoints({0xE9}), BIG, {0x80, 0, 0, 1, 0x00, 0xE9}},
        {fromCodePoints({0x1F600}), BIG, {0x80, 0, 0, 2, 0xD8, 0x3D, 0xDE, 0x00}},
        {String("abc"), LITTLE, {3, 0, 0, 0, 0x61, 0x62, 0x63}},
        {fromCodePoints({0xE9, 0x41}), LITTLE, {2, 0, 0, 0x80, 0x00, 0xE9, 0x00, 0x41}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text.getStdString());
        Bytes bytes = written(c.mode, [&](OutputStream& out) { out.writeBinaryString(c.text); });
        EXPECT_EQ(bytes, c.bytes);
        bytes.push_back(0x7A);
        SmartPtr<VectorInputStream> in(new VectorInputStream(&bytes, c.mode));
        EXPECT_EQ(in->readBinaryString(), c.text);
        EXPECT_EQ(in->readByte(), 0x7A); // the next value is read correctly
    }
}

// A high surrogate without its partner is kept as a character of its own; as the last unit it must not
// make the reader look past the string (the write of such a text could not be read back).
TEST(BinaryString, AnUnpairedHighSurrogateReadsBackAsItWasWritten) {
    struct Case {
        Bytes bytes;
        std::vector<uint32_t> codePoints;
    };
    Case const cases[] = {
        {{0x80, 0, 0, 2, 0x00, 0x44, 0xD8, 0x00}, {0x44, 0xD800}},
        {{0x80, 0, 0, 1, 0xDB, 0xFF}, {0xDBFF}},
        {{0x80, 0, 0, 3, 0xD8, 0x00, 0x00, 0x41, 0xD8, 0x01}, {0xD800, 0x41, 0xD801}},
    };
    for (Case const& c : cases) {
        Bytes bytes = c.bytes;
        bytes.push_back(0x7A);
        SmartPtr<VectorInputStream> in(new VectorInputStream(&bytes, BIG));
        String const text = in->readBinaryString();
        EXPECT_EQ(text, fromCodePoints(c.codePoints));
        EXPECT_EQ(in->readByte(), 0x7A);
        EXPECT_EQ(written(BIG, [&](OutputStream& out) { out.writeBinaryString(text); }), c.bytes);
    }
}

TEST(BinaryString, FlaggedEmptyHeaderConsumesOnlyTheHeader) {
    Bytes bytes{0x80, 0, 0, 0, 0x55};
    SmartPtr<VectorInputStream> in(new VectorInputStream(&bytes, BIG));
    EXPECT_TRUE(in->readBinaryString().isEmpty());
    EXPECT_EQ(in->readByte(), 0x55);
}

TEST(BinaryString, LongTextRoundTrips) {
    std::string longText(5000, 'q');
    String utf16Text = String(std::string(3000, 'r') + "\xC3\xA9");
    for (String const& text : {String(longText), utf16Text}) {
        Bytes bytes = written(BIG, [&](OutputStream& out) { out.writeBinaryString(text); });
        SmartPtr<VectorInputStream> in(new VectorInputStream(&bytes, BIG));
        EXPECT_EQ(in->readBinaryString(), text);
        EXPECT_TRUE(in->isEndOfStream());
    }
}

TEST(BinaryString, DamagedInput) {
    struct Case {
        Bytes bytes;
        std::string message; // empty: EOSException
    };
    Case const cases[] = {
        {{0, 0, 0, 2, 0x61, 0xC3}, "Invalid ASCII byte: c3"},
        {{0x40, 0, 0, 0}, "Could not allocate 1073741824 bytes for reading a string"},
        {{0x7F, 0xFF, 0xFF, 0xFF}, "Could not allocate 2147483647 bytes for reading a string"},
        {{0xC0, 0, 0, 0}, "Could not allocate 2147483648 bytes for reading a string"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "Could not allocate 4294967294 bytes for reading a string"},
        // A header asking for far more than the stream holds ends at the end of the data, without
        // reserving the claimed size first.
        {{0x10, 0, 0, 0, 'a', 'b'}, ""},
    };
    for (Case const& c : cases) {
        SmartPtr<VectorInputStream> in(new VectorInputStream(&c.bytes, BIG));
        try {
            in->readBinaryString();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (EOSException const&) {
            EXPECT_EQ(c.message, "");
        } catch (IOException const& e) {
            EXPECT_EQ(e.getMessage().getStdString(), c.message);
        }
    }
}

TEST(InputStream, TypedReadsInBothByteOrders) {
    Bytes bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    SmartPtr<VectorInputStream> big(new VectorInputStream(&bytes, BIG));
    EXPECT_EQ(big->readInt64(), 0x0102030405060708LL);
    SmartPtr<VectorInputStream> little(new VectorInputStream(&bytes, LITTLE));
    EXPECT_EQ(little->readInt32(), 0x04030201);
    EXPECT_EQ(little->readInt16(BIG), 0x0506);
    EXPECT_EQ(little->readInt16LE(), 0x0807);
    Bytes doubles = written(BIG, [](OutputStream& out) {
        out.writeDouble(1.5);
        out.writeFloat(-2.25f);
        out.writeFloatLE(3.0f);
        out.writeInt16(-2);
        out.writeBool(true);
    });
    EXPECT_EQ(Bytes(doubles.begin(), doubles.begin() + 8), (Bytes{0x3F, 0xF8, 0, 0, 0, 0, 0, 0}));
    SmartPtr<VectorInputStream> in(new VectorInputStream(&doubles, BIG));
    EXPECT_EQ(in->readDouble(), 1.5);
    EXPECT_EQ(in->readFloat(), -2.25f);
    EXPECT_EQ(in->readFloatLE(), 3.0f);
    EXPECT_EQ(in->readInt16(), -2);
    EXPECT_TRUE(in->readBool());
}

TEST(InputStream, EndOfStream) {
    uint8_t three[] = {1, 2, 3};
    SmartPtr<MemoryInputStream> memory(new MemoryInputStream(three, 3));
    EXPECT_THROW(memory->readInt32(), EOSException);
    SmartPtr<TrickleStream> trickle(new TrickleStream({1, 2, 3}, 8));
    EXPECT_THROW(trickle->readInt64(), EOSException);
    EXPECT_EQ(trickle->calls, 2); // three bytes, then the end: no waiting, no looping
    SmartPtr<MemoryInputStream> empty(new MemoryInputStream(nullptr, 0));
    uint8_t dst[1];
    EXPECT_NO_THROW(empty->skipBytes(0));
    EXPECT_NO_THROW(empty->readReqBytes(dst, 0));
    Bytes big(2500, 7);
    SmartPtr<VectorInputStream> vector(new VectorInputStream(&big, BIG));
    EXPECT_THROW(vector->skipBytes(3000), EOSException);
}

TEST(InputStream, ReadBoolRejectsOtherBytes) {
    Bytes bytes{2};
    SmartPtr<VectorInputStream> in(new VectorInputStream(&bytes, BIG));
    try {
        in->readBool();
        FAIL();
    } catch (IOException const& e) {
        EXPECT_EQ(e.getMessage(), "Unexpected value for bool");
    }
}

TEST(InputStream, ReadLine) {
    Bytes bytes{0x61, 0x0D, 0x0A, 0x62};
    SmartPtr<VectorInputStream> in(new VectorInputStream(&bytes, BIG));
    EXPECT_EQ(in->readLine(), "a\r");
    EXPECT_EQ(in->readLine(), "b");
    EXPECT_TRUE(in->readLine().isEmpty());
    Bytes withZero{'x', 0, 'y'};
    SmartPtr<VectorInputStream> zero(new VectorInputStream(&withZero, BIG));
    EXPECT_EQ(zero->readLine(), "x");
    EXPECT_EQ(zero->readLine(), "y");
}

TEST(BufferedInputStream, LargeRequestsBypassTheBuffer) {
    Bytes data(200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    SmartPtr<TrickleStream> source(new TrickleStream(data, 1000));
    SmartPtr<BufferedInputStream> buffered(new BufferedInputStream(source.get(), 8));
    uint8_t dst[100];
    EXPECT_EQ(buffered->readBytes(dst, 100), 100u);
    EXPECT_EQ(source->lastRequest, 100u);
    EXPECT_EQ(buffered->readBytes(dst, 8), 8u);
    EXPECT_EQ(source->lastRequest, 8u);
    EXPECT_EQ(dst[0], 100);
    EXPECT_EQ(buffered->readBytes(dst, 3), 3u);
    EXPECT_EQ(source->calls, 3);
    EXPECT_EQ(buffered->readInt32(), 0x6F707172); // crosses the buffer boundary
}

TEST(VectorInputStream, SeesBytesAppendedLater) {
    Bytes bytes{1};
    SmartPtr<VectorInputStream> in(new VectorInputStream(&bytes, BIG));
    EXPECT_EQ(in->readByte(), 1);
    EXPECT_TRUE(in->isEndOfStream());
    bytes.push_back(2);
    EXPECT_EQ(in->readByte(), 2);
}

TEST(DelegatingInputStream, ReadsTheSourceInItsOwnByteOrder) {
    Bytes bytes{0x01, 0x00, 0x00, 0x00};
    SmartPtr<VectorInputStream> source(new VectorInputStream(&bytes, BIG));
    SmartPtr<DelegatingInputStream> in(new DelegatingInputStream(source.get(), LITTLE));
    EXPECT_EQ(in->readInt32(), 1);
}

TEST(StringInputStream, ByteViewAndText) {
    SmartPtr<StringInputStream> in(new StringInputStream(String("A")));
    uint8_t bytes[4];
    in->readReqBytes(bytes, 4);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0, 0, 0, 0x41}));
    EXPECT_THROW(in->readByte(), EOSException);
    EXPECT_EQ(in->readBytes(bytes, 4), 0u);
    SmartPtr<StringInputStream> text(new StringInputStream(fromCodePoints({0x1F600, '\n', 'z'})));
    EXPECT_EQ(text->readLine(TextEncoding::getASCII()), fromCodePoints({0x1F600}));
    EXPECT_EQ(text->readString(-1), "z");
}

TEST(StdInputStream, EndOfFileReturnsZero) {
    auto* source = new std::istringstream("hi");
    SmartPtr<StdInputStream> in(new StdInputStream(source, true));
    EXPECT_EQ(in->readLine(), "hi");
    uint8_t dst[4];
    EXPECT_EQ(in->readBytes(dst, 4), 0u);
}

TEST(BufferedOutputStream, WritesExactlyAsBuffered) {
    SmartPtr<RecordingStream> target(new RecordingStream);
    SmartPtr<BufferedOutputStream> out(new BufferedOutputStream(target.get(), 8));
    uint8_t data[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    out->writeBytes(data, 8);
    EXPECT_TRUE(target->writes.empty()); // exactly full is not written yet
    out->writeBytes(data + 8, 1);
    ASSERT_EQ(target->writes.size(), 1u);
    EXPECT_EQ(target->writes[0], Bytes(data, data + 8));
    EXPECT_EQ(out->getFillCount(), 1u);
    out->flush();
    EXPECT_EQ(target->writes.size(), 2u);
    EXPECT_EQ(target->flushes, 1);
    out->writeBytes(data, 20);
    ASSERT_EQ(target->writes.size(), 3u);
    EXPECT_EQ(target->writes[2].size(), 20u); // an empty buffer passes a large write straight through
    out->writeBytes(data, 3);
    out = nullptr; // destruction does not flush
    EXPECT_EQ(target->writes.size(), 3u);
}

TEST(BufferedOutputStream, SplitsAWriteThatOverflowsAPartlyFullBuffer) {
    SmartPtr<RecordingStream> target(new RecordingStream);
    SmartPtr<BufferedOutputStream> out(new BufferedOutputStream(target.get(), 8));
    uint8_t data[30];
    for (int i = 0; i < 30; ++i)
        data[i] = static_cast<uint8_t>(i);
    out->writeBytes(data, 3);
    out->writeBytes(data + 3, 27);
    ASSERT_EQ(target->writes.size(), 2u);
    EXPECT_EQ(target->writes[0], Bytes(data, data + 8));
    EXPECT_EQ(target->writes[1], Bytes(data + 8, data + 30));
}

TEST(MemoryOutputStream, Overflow) {
    uint8_t block[4];
    SmartPtr<MemoryOutputStream> out(new MemoryOutputStream(block, 4));
    uint8_t data[3] = {1, 2, 3};
    out->writeBytes(data, 3);
    try {
        out->writeBytes(data, 2);
        FAIL();
    } catch (IOException const& e) {
        EXPECT_EQ(e.getMessage(), "End of valid memory area reached");
    }
    EXPECT_EQ(out->getLength(), 3u);
    out->writeByte(9);
    EXPECT_THROW(out->writeByte(9), IOException);
}

TEST(OutputStream, LinesAndText) {
    EXPECT_EQ(written(BIG, [](OutputStream& out) { out.writeLine(); }), Bytes{0x0A});
    EXPECT_EQ(written(BIG, [](OutputStream& out) { out.writeLine("\xC3\xA9"); }), (Bytes{0xC3, 0xA9, 0x0A}));
    EXPECT_EQ(written(BIG, [](OutputStream& out) { out.writeString(String("\xE2\x82\xAC"), TextEncoding::getUTF16BE()); }),
              (Bytes{0x20, 0xAC}));
    EXPECT_EQ(written(BIG, [](OutputStream& out) { out.writeString("\xC3\xA9", TextEncoding::getLatin1()); }),
              (Bytes{0xE9}));
    EXPECT_THROW(written(BIG, [](OutputStream& out) { out.writeString(String("\xC3\xA9"), TextEncoding::getASCII()); }),
                 TextEncodingException);
}

TEST(OutputStreamDeathTest, UnknownEndianModeIsAnIllegalState) {
    EXPECT_DEATH(written(BIG, [](OutputStream& out) { out.writeInt32(1, static_cast<EndianMode>(2)); }),
                 "Illegal state: Unknown endian mode");
}

TEST(StringOutputStream, TextAndRawBytes) {
    SmartPtr<StringOutputStream> out(new StringOutputStream);
    StringBuilder slash("/");
    out->writeString(slash);
    out->writeInt32BE(65);
    uint8_t three[3] = {0, 0, 0};
    out->writeBytes(three, 3);
    out->writeLine(String("\xC3\xA9"), TextEncoding::getASCII());
    EXPECT_EQ(out->getString(), "/A\xC3\xA9\n");
}

TEST(StdStreams, StringAndStdOutput) {
    std::string text;
    SmartPtr<StdStringOutputStream> str(new StdStringOutputStream(&text));
    str->writeLine("x");
    EXPECT_EQ(text, "x\n");
    auto* sink = new std::ostringstream;
    SmartPtr<StdOutputStream> std_(new StdOutputStream(sink, true, true));
    std_->writeLine(String("line"));
    std_->flush();
    EXPECT_EQ(sink->str(), "line\n");
    sink->setstate(std::ios::badbit);
    try {
        std_->writeLine("fails");
        FAIL();
    } catch (IOException const& e) {
        EXPECT_EQ(e.getMessage(), "Error writing data");
    }
}

TEST(VoidBuffer, RoundsToThirtyTwoAndAligns) {
    VoidBuffer zeroed(40, true);
    ASSERT_NE(zeroed.ptr(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(zeroed.ptr()) % 16, 0u);
    auto const* bytes = static_cast<uint8_t const*>(zeroed.ptr());
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(bytes[i], 0);
    static_cast<uint8_t*>(zeroed.ptr())[63] = 1; // 64 bytes are allocated (ASan would catch less)
    VoidBuffer none(0, false);
    EXPECT_EQ(none.ptr(), nullptr);
    void* grown = none.resize(10);
    EXPECT_NE(grown, nullptr);
    static_cast<uint8_t*>(zeroed.resize(8))[7] = 2;
}
