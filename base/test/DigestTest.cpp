// MD5, Base64, Base16 and byte reversal, checked against published vectors and against the coreutils
// programs md5sum and base64 run on the same bytes.
#include "base/core/Base64.h"
#include "base/core/MD5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace base::core;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(std::string const& text) {
    return Bytes(text.begin(), text.end());
}

Bytes randomBytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(generator());
    return bytes;
}

std::string hexOf(unsigned char const* bytes, size_t count) {
    std::string text(2 * count + 1, '\0');
    base16Encode(bytes, static_cast<unsigned int>(count), text.data());
    text.resize(2 * count);
    return text;
}

std::string md5Hex(Bytes const& data) {
    MD5 md5;
    md5.appendData(data.data(), data.size());
    unsigned char digest[MD5::DIGEST_LENGTH];
    md5.calculate(digest);
    return hexOf(digest, sizeof digest);
}

std::string base64Of(Bytes const& data, char const* alphabet = BASE64_STANDARD_ALPHABET) {
    int length = -1;
    char* encoded = base64Encode(data.data(), static_cast<int>(data.size()), &length, alphabet);
    EXPECT_NE(encoded, nullptr);
    if (!encoded)
        return {};
    std::string text(encoded);
    std::free(encoded);
    EXPECT_EQ(static_cast<size_t>(length), text.size());
    return text;
}

// Writes the bytes to a temporary file, runs `command <file>` and returns its standard output.
class ChildProcessOutput {
public:
    explicit ChildProcessOutput(Bytes const& data) {
        char pathTemplate[] = "/tmp/quenda-digest-XXXXXX";
        int fd = mkstemp(pathTemplate);
        if (fd < 0)
            return;
        mPath = pathTemplate;
        size_t written = 0;
        while (written < data.size()) {
            ssize_t n = write(fd, data.data() + written, data.size() - written);
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
        close(fd);
    }
    ~ChildProcessOutput() {
        if (!mPath.empty())
            unlink(mPath.c_str());
    }

    std::string run(std::string const& command) const {
        EXPECT_FALSE(mPath.empty());
        std::string line = command + " '" + mPath + "'";
        FILE* pipe = popen(line.c_str(), "r");
        EXPECT_NE(pipe, nullptr) << line;
        if (!pipe)
            return {};
        std::string output;
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, n);
        EXPECT_EQ(pclose(pipe), 0) << line;
        return output;
    }

private:
    std::string mPath;
};

// Lengths around the 64-byte block and the 56-byte padding limit, and a few larger ones.
constexpr size_t INTERESTING_LENGTHS[] = {0, 1, 2, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 100003};

} // namespace

TEST(MD5Test, rfc1321TestSuite) {
    struct Case {
        char const* input;
        char const* digest;
    };
    Case const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(md5Hex(bytesOf(c.input)), c.digest) << '"' << c.input << '"';
}

TEST(MD5Test, feedingInPiecesGivesTheSameDigest) {
    {
        MD5 md5;
        md5.appendData("a", 1);
        md5.appendData("b", 1);
        md5.appendData("c", 1);
        unsigned char digest[MD5::DIGEST_LENGTH];
        md5.calculate(digest);
        EXPECT_EQ(hexOf(digest, sizeof digest), "900150983cd24fb0d6963f7d28e17f72");
    }
    // Pieces that start and end inside, at and across block boundaries, including empty ones.
    Bytes data = randomBytes(1000, 7);
    std::string whole = md5Hex(data);
    for (size_t piece : {size_t(1), size_t(3), size_t(17), size_t(63), size_t(64), size_t(65), size_t(200)}) {
        MD5 md5;
        for (size_t offset = 0; offset < data.size(); offset += piece) {
            md5.appendData(data.data() + offset, std::min(piece, data.size() - offset));
            md5.appendData(data.data(), 0);
        }
        unsigned char digest[MD5::DIGEST_LENGTH];
        md5.calculate(digest);
        EXPECT_EQ(hexOf(digest, sizeof digest), whole) << "pieces of " << piece;
    }
}

TEST(MD5Test, randomDataMatchesMd5sum) {
    for (size_t length : INTERESTING_LENGTHS) {
        Bytes data = randomBytes(length, static_cast<uint32_t>(length) + 1);
        std::string expected = ChildProcessOutput(data).run("md5sum").substr(0, 32);
        EXPECT_EQ(md5Hex(data), expected) << length << " bytes";
    }
}

TEST(Base64Test, knownVectors) {
    struct Case {
        char const* input;
        char const* encoded;
    };
    Case const cases[] = {
        {"Man", "TWFu"},       {"M", "TQ=="},          {"Ma", "TWE="},  {"", ""},
        {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(base64Of(bytesOf(c.input)), c.encoded) << '"' << c.input << '"';
}

TEST(Base64Test, outputLengthAndTermination) {
    int length = -1;
    char* encoded = base64Encode("M", 1, &length);
    ASSERT_NE(encoded, nullptr);
    EXPECT_EQ(length, 4);
    EXPECT_STREQ(encoded, "TQ==");
    std::free(encoded);

    length = -1;
    encoded = base64Encode("", 0, &length);
    ASSERT_NE(encoded, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(encoded, "");
    std::free(encoded);
}

TEST(Base64Test, randomDataMatchesCoreutils) {
    for (size_t length : INTERESTING_LENGTHS) {
        Bytes data = randomBytes(length, static_cast<uint32_t>(length) + 100);
        EXPECT_EQ(base64Of(data), ChildProcessOutput(data).run("base64 -w0")) << length << " bytes";
    }
}

// The alphabet of shared-resource names: the standard one with '-' for '/', so that names are file names.
TEST(Base64Test, sharedResourceAlphabetReplacesSlashByMinus) {
    char const* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
    Bytes allOnes = {0xFF, 0xFF, 0xFF, 0xFB, 0xEF};
    EXPECT_EQ(base64Of(allOnes), "////++8=");
    EXPECT_EQ(base64Of(allOnes, alphabet), "----++8=");

    Bytes data = randomBytes(3000, 42);
    std::string expected = ChildProcessOutput(data).run("base64 -w0");
    for (char& c : expected) {
        if (c == '/')
            c = '-';
    }
    ASSERT_NE(expected.find('-'), std::string::npos);
    EXPECT_EQ(base64Of(data, alphabet), expected);
}

// An encoding longer than INT_MAX characters cannot be reported through the int count.
TEST(Base64Test, inputWhoseEncodingOverflowsTheCountIsRefused) {
    unsigned char byte = 0;
    int length = 12345;
    testing::internal::CaptureStdout();
    char* encoded = base64Encode(&byte, 0x7FFFFFFF, &length);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(encoded, nullptr);
    EXPECT_EQ(length, 12345);
    EXPECT_EQ(printed, "ERROR: base64 could not allocate enough memory.\nI must stop because I could not get enough\n");
    std::free(encoded);
}

TEST(Base16Test, lowerCaseDigitsHighNibbleFirst) {
    unsigned char const bytes[] = {0x01, 0xAB, 0x00, 0x7F, 0x80, 0xFF};
    char out[2 * 2 + 1];
    base16Encode(bytes, 2, out);
    EXPECT_STREQ(out, "01ab");
    char all[2 * sizeof bytes + 1];
    base16Encode(bytes, sizeof bytes, all);
    EXPECT_STREQ(all, "01ab007f80ff");
    char empty[1] = {'x'};
    base16Encode(bytes, 0, empty);
    EXPECT_STREQ(empty, "");
}

TEST(ReverseBytesTest, reversesIntoTheDestination) {
    unsigned char const source[] = {1, 2, 3, 4, 5};
    unsigned char destination[5] = {};
    reverseBytes(source, destination, 5);
    EXPECT_EQ(Bytes(destination, destination + 5), (Bytes{5, 4, 3, 2, 1}));
    unsigned char untouched[1] = {9};
    reverseBytes(source, untouched, 0);
    EXPECT_EQ(untouched[0], 9);
}
