// Reading WAVE and RF64 files: our own files read back sample-exact by our reader, by sox and by
// libsndfile, the files of sox and libsndfile read by us, and the files the reader must refuse.
#include "src/main/cpp/io/WaveSampleFile.h"
#include "base/core/Exception.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/SampleData.h"
#include "src/main/cpp/io/SampleFormatConversion.h"
#include "src/main/cpp/io/WaveRawChunk.h"
#include "src/main/cpp/test/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;
using engine::test::TemporaryDirectory;

namespace {

// libsndfile through python3's ctypes: writes the samples as raw float32 and prints frames, channels,
// rate and the format code.
char const* const SNDFILE_READER = R"PY(
import ctypes, sys
lib = ctypes.CDLL("libsndfile.so.1")
class Info(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]
lib.sf_open.restype = ctypes.c_void_p
lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(Info)]
lib.sf_readf_float.restype = ctypes.c_int64
lib.sf_readf_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
lib.sf_close.argtypes = [ctypes.c_void_p]
info = Info()
handle = lib.sf_open(sys.argv[1].encode(), 0x10, ctypes.byref(info))
if not handle:
    sys.exit(2)
samples = (ctypes.c_float * (info.frames * info.channels))()
got = lib.sf_readf_float(handle, samples, info.frames)
lib.sf_close(handle)
open(sys.argv[2], "wb").write(bytes(samples)[:got * info.channels * 4])
print(info.frames, info.channels, info.samplerate, "%x" % info.format)
)PY";

// Only standard output is returned. The exit status is dropped, and a command that cannot be
// started gives an empty string, so callers have to judge success by the text. Lines longer than
// the buffer arrive in pieces and are joined again.
std::string capture(std::string const& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

// The length is not set here: on writing it follows from the samples, on reading it comes from the
// file.
SampleDescription describe(SampleDescription::AudioBitDepth depth, uint32_t channels, uint32_t rate) {
    SampleDescription d;
    d.bitDepth = depth;
    d.channels = channels;
    d.sampleRate = rate;
    return d;
}

// Values that every format holds exactly once quantised, spread over the whole range, both signs.
std::vector<float> testSignal(unsigned frames, unsigned channels) {
    std::vector<float> out(size_t(frames) * channels);
    // Each value is a multiple of 1/8192, which is four steps of a 16-bit sample, so quantising
    // loses nothing. For i = 3, 3 * 7919 % 4001 is 3752, giving 1752 / 4096 + 1 / 8192 = 3505 /
    // 8192, or 14020 in 16 bits.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(int(i * 7919 % 4001) - 2000) / 2048.0f * 0.5f + (i % 3 == 0 ? 1.0f / 8192.0f : 0.0f);
    // Full scale in both directions: 1.0 lies one step above the largest integer sample and has to
    // be clamped, while -1.0 fits exactly. This needs at least one sample in the signal.
    out[0] = 1.0f;
    if (out.size() > 1)
        out[1] = -1.0f;
    return out;
}

// What the file holds of x, as a float: the writer's rounding and clamping.
float quantised(SampleDescription::AudioBitDepth depth, float x) {
    // The integer depths divide by 2^15 and 2^23, so 1.0 clamped to 32767 comes back as 32767 /
    // 32768. Other depths pass through unchanged.
    switch (depth) {
    case SampleDescription::BIT_DEPTH_16:
        return float(floatToI16(x)) / 32768.0f;
    case SampleDescription::BIT_DEPTH_24:
        return float(floatToI24(x)) / 8388608.0f;
    default:
        return x;
    }
}

void writeFile(std::string const& path, SampleDescription const& d, std::vector<float> const& frames,
               std::vector<std::pair<double, double>> const& markers = {}, uint64_t largestRiff = 0) {
    // Declared before wave, and so destroyed after it; open receives only a pointer to the name.
    Filename const name(path.c_str());
    WaveSampleFile wave;
    // Zero leaves the writer's own limit in place. A small limit makes even a short file become
    // RF64, without gigabytes of samples.
    if (largestRiff)
        wave.setLargestRiffFileSize(largestRiff);
    wave.setDescription(d);
    wave.open(&name, 0, SampleFile::WRITE);
    // The count is in frames, not values: 2002 stereo values are 1001 frames.
    wave.writeInterleavedSamples(frames.data(), unsigned(frames.size() / d.channels));
    // The markers are handed over after the samples and before close, and their chunk ends up
    // behind the samples in the file.
    for (auto const& m : markers)
        wave.addWarpMarker(m.first, m.second);
    wave.close();
}

// Every frame of the file through our reader, interleaved.
std::vector<float> readAllFrames(WaveSampleFile& wave) {
    SampleDescription const& d = wave.getDescription();
    // The whole file is read as one range into one block of the same length. readRange hands over
    // a block the caller owns, and the samples are interleaved only in the next step.
    std::unique_ptr<SampleData> data(wave.readRange(SampleRange(0, int64_t(d.length)), d.length));
    std::vector<float> out(d.length * d.channels);
    data->toInterleavedBuffer(out.data());
    return out;
}

// Turns an exception into text, so that a table can hold expected messages. Exceptions of other
// types pass through and fail the test.
std::string message(std::function<void()> const& f) {
    try {
        f();
    } catch (base::core::Exception const& e) {
        return e.getMessage().getStdString();
    }
    return "no exception";
}

struct Format {
    SampleDescription::AudioBitDepth depth;
    unsigned channels;
    bool markers;
};

// Each depth occurs once with markers and once without, and once in mono and once in stereo.
Format const FORMATS[] = {
    {SampleDescription::BIT_DEPTH_16, 1, false}, {SampleDescription::BIT_DEPTH_16, 2, true},
    {SampleDescription::BIT_DEPTH_24, 1, true},  {SampleDescription::BIT_DEPTH_24, 2, false},
    {SampleDescription::BIT_DEPTH_FLOAT, 1, false}, {SampleDescription::BIT_DEPTH_FLOAT, 2, true},
};

TEST(WaveSampleFileReader, OurFilesReadBackSampleExactWithTheMarkerChunkKeptWhole) {
    TemporaryDirectory dir;
    for (Format const& f : FORMATS) {
        SCOPED_TRACE(testing::Message() << "depth " << f.depth << " channels " << f.channels);
        std::string const path = dir.file("ours.wav");
        // The odd frame count matters for 24-bit mono: 3003 bytes of samples need a padding byte,
        // and the marker chunk behind them is found only if both writer and reader allow for it.
        std::vector<float> const signal = testSignal(1001, f.channels);
        std::vector<std::pair<double, double>> markers;
        if (f.markers)
            markers = {{0, 0}, {4, 2}};
        writeFile(path, describe(f.depth, f.channels, 48000), signal, markers);

        WaveSampleFile wave;
        Filename const name(path.c_str());
        wave.open(&name, 0, SampleFile::READ_STREAMING);
        SampleDescription const& d = wave.getDescription();
        EXPECT_EQ(d.length, 1001u);
        EXPECT_EQ(d.channels, f.channels);
        EXPECT_EQ(d.sampleRate, 48000u);
        EXPECT_EQ(d.bitDepth, f.depth);
        EXPECT_FALSE(wave.isCurrentlyBeingWrittenElseWhere());
        // The position is the same for all formats, with or without markers, since the marker
        // chunk comes after the samples.
        EXPECT_EQ(wave.getDataStart(), 80);
        std::vector<float> const read = readAllFrames(wave);
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_EQ(read[i], quantised(f.depth, signal[i])) << i;

        bool afterData = false;
        // afterData reports on which side of the samples the chunk was found; it starts as false,
        // so the true expected below has to come from the call.
        SampleFileMetaChunk* chunk = wave.findMetaChunk(riffId("QNWM"), &afterData);
        if (!f.markers) {
            EXPECT_EQ(chunk, nullptr);
            continue;
        }
        ASSERT_NE(chunk, nullptr);
        EXPECT_TRUE(afterData);
        // 8 bytes for two 32-bit values and two markers of two doubles each: 8 + 2 * 16 = 40.
        ASSERT_EQ(chunk->getSize(), 40u);
        std::vector<unsigned char> bytes(40);
        chunk->getData(bytes.data());
        double const values[4] = {0, 0, 4, 2};
        std::vector<unsigned char> expected = {1, 0, 0, 0, 2, 0, 0, 0};
        // The 32-bit values 1 and 2 are spelled out in little-endian order. The doubles are then
        // copied over the zeros behind them in the host's order, so the comparison assumes a
        // little-endian host.
        expected.resize(40);
        std::memcpy(expected.data() + 8, values, sizeof values);
        EXPECT_EQ(bytes, expected);
    }
}

TEST(WaveSampleFileReader, SoxAndLibsndfileReadOurFilesSampleExact) {
    TemporaryDirectory dir;
    for (Format const& f : FORMATS) {
        // With a limit of 1000 bytes even the smallest of these files, 6002 bytes of 16-bit mono
        // samples, becomes RF64; 0 keeps it a plain RIFF file.
        for (uint64_t largestRiff : {uint64_t(0), uint64_t(1000)}) {
            SCOPED_TRACE(testing::Message() << "depth " << f.depth << " channels " << f.channels
                                            << (largestRiff ? " RF64" : " RIFF"));
            std::string const path = dir.file("peer.wav");
            std::vector<float> const signal = testSignal(3001, f.channels);
            writeFile(path, describe(f.depth, f.channels, 44100), signal,
                      f.markers ? std::vector<std::pair<double, double>>{{0, 0}, {1, 0.25}, {3, 1}}
                                : std::vector<std::pair<double, double>>{},
                      largestRiff);
            // Our reader: the RF64 length from "ds64", the scan to the end it gives, the markers kept.
            WaveSampleFile ours;
            Filename const name(path.c_str());
            ours.open(&name, 0, SampleFile::READ);
            EXPECT_EQ(ours.getDescription().length, 3001u);
            bool afterData = false;
            // Comparing against f.markers checks both directions: the chunk is there when markers
            // were written and absent when they were not.
            EXPECT_EQ(ours.findMetaChunk(riffId("QNWM"), &afterData) != nullptr, f.markers);
            EXPECT_EQ(afterData, f.markers);
            if (largestRiff) {
                std::vector<float> head = engine::test::readRaw<float>(path);
                // Without this check the next line would prove nothing, since a plain RIFF file
                // has no "ds64" chunk to find either.
                ASSERT_EQ(std::memcmp(head.data(), "RF64", 4), 0);
                EXPECT_EQ(ours.findMetaChunk(riffId("ds64")), nullptr); // read, not kept
            } else {
                EXPECT_NE(ours.findMetaChunk(riffId("JUNK")), nullptr);
            }

            // libsndfile: header and samples.
            std::string const script = dir.file("sndfile.py");
            {
                // The inner scope closes the stream, so the script is complete on disk before
                // python starts.
                std::ofstream out(script);
                out << SNDFILE_READER;
            }
            // The script takes the wave file and the path for its raw floats. It prints one line,
            // from which the first three fields are read below.
            std::string const info =
                capture(std::string(engine::test::debianPython()) + " " + script + " " + path + " " + dir.file("sf.raw"));
            std::istringstream fields(info);
            // If the script fails, info is empty and the values stay 0, so the frame count reports
            // it.
            uint64_t frames = 0;
            unsigned channels = 0, rate = 0;
            fields >> frames >> channels >> rate;
            EXPECT_EQ(frames, 3001u) << info;
            EXPECT_EQ(channels, f.channels);
            EXPECT_EQ(rate, 44100u);
            std::vector<float> const bySndfile = engine::test::readRaw<float>(dir.file("sf.raw"));
            ASSERT_EQ(bySndfile.size(), signal.size());
            // Both sides are floats scaled to full scale, so equality is exact, including the
            // clamped first sample.
            for (size_t i = 0; i < signal.size(); ++i)
                ASSERT_EQ(bySndfile[i], quantised(f.depth, signal[i])) << i;
            std::string const sndfileInfo = capture("sndfile-info " + path);
            EXPECT_NE(sndfileInfo.find("Frames      : 3001"), std::string::npos) << sndfileInfo;

            // sox: its 32-bit samples are ours scaled by 2^31 (the test signal is exact in every format).
            ASSERT_EQ(engine::test::run("sox " + path + " -t raw -e signed -b 32 " + dir.file("sox.raw")), 0);
            std::vector<int32_t> const bySox = engine::test::readRaw<int32_t>(dir.file("sox.raw"));
            ASSERT_EQ(bySox.size(), signal.size());
            for (size_t i = 0; i < signal.size(); ++i) {
                // A float file holds the first sample as 1.0, which scales to 2^31, one more than
                // a 32-bit integer can hold; sox clips it to 2147483647. The clamped 16-bit value
                // scales to 2147418112 and needs no such care.
                double const expected = double(quantised(f.depth, signal[i])) * 2147483648.0;
                ASSERT_EQ(double(bySox[i]), expected >= 2147483647.0 ? 2147483647.0 : expected) << i;
            }
        }
    }
}

TEST(WaveSampleFileReader, ReadsTheFilesOfSoxAndLibsndfile) {
    TemporaryDirectory dir;
    struct Case {
        char const* name;
        std::string make; // {} is the file made
        SampleDescription::AudioBitDepth depth;
        unsigned channels;
    };
    std::string const sine = " synth 0.25 sine 440 sine 660 gain -1";
    Case const cases[] = {
        {"extensible 24-bit", "sox -n -r 44100 -c 2 -b 24 {}" + sine, SampleDescription::BIT_DEPTH_24, 2},
        {"extensible float", "sox -n -r 48000 -c 2 -e floating-point -b 32 {}" + sine, SampleDescription::BIT_DEPTH_FLOAT, 2},
        {"wavpcm 16-bit", "sox -n -r 22050 -c 2 -b 16 -t wavpcm {}" + sine, SampleDescription::BIT_DEPTH_16, 2},
        {"wavpcm 8-bit", "sox -n -r 8000 -c 1 -b 8 -t wavpcm {}" + sine, SampleDescription::BIT_DEPTH_8, 1},
        {"wavpcm 32-bit", "sox -n -r 8000 -c 1 -b 32 -e signed -t wavpcm {}" + sine, SampleDescription::BIT_DEPTH_32, 1},
        {"RF64 by sndfile-convert", "sox -n -r 44100 -c 2 -b 24 " + dir.file("src.wav") + sine + " && sndfile-convert "
             + dir.file("src.wav") + " {}", SampleDescription::BIT_DEPTH_24, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // sndfile-convert chooses the container by the extension of its output, so the RF64 case
        // needs a name ending in .rf64.
        std::string const path = dir.file(std::string(c.name).find("RF64") != std::string::npos ? "f.rf64" : "f.wav");
        std::string command = c.make;
        // Each command contains the placeholder once; a command without it would make replace
        // throw, as find would return npos.
        command.replace(command.find("{}"), 2, path);
        ASSERT_EQ(engine::test::run(command), 0) << command;
        // The samples of a synthesised file are not known in advance, so sox decodes its own file
        // and serves as the reference.
        ASSERT_EQ(engine::test::run("sox " + path + " -t raw -e signed -b 32 " + dir.file("sox.raw")), 0);
        std::vector<int32_t> const bySox = engine::test::readRaw<int32_t>(dir.file("sox.raw"));

        WaveSampleFile wave;
        Filename const name(path.c_str());
        wave.open(&name, 0, SampleFile::READ);
        SampleDescription const& d = wave.getDescription();
        EXPECT_EQ(d.bitDepth, c.depth);
        EXPECT_EQ(d.channels, c.channels);
        // bySox counts single values across the channels, hence the product. It is asserted
        // because the loop below indexes bySox by our length.
        ASSERT_EQ(d.length * d.channels, bySox.size());
        std::vector<float> const read = readAllFrames(wave);
        for (size_t i = 0; i < read.size(); ++i) {
            // Brought to the scale of sox's 32-bit integers. There the 128 allowed for float files
            // is 2^7 / 2^31, or 2^-24 of full scale.
            double const ours = double(read[i]) * 2147483648.0;
            if (c.depth == SampleDescription::BIT_DEPTH_FLOAT)
                ASSERT_NEAR(ours, double(bySox[i]), 128.0) << i; // sox takes float through 32-bit integers
            else // 32-bit integers keep the 24 bits a float holds
                ASSERT_EQ(read[i], float(double(bySox[i]) / 2147483648.0)) << i;
        }
    }
}

TEST(WaveSampleFileReader, AFileStillBeingWrittenShowsItsInProgressLengthUntilTheWriterCloses) {
    TemporaryDirectory dir;
    std::string const path = dir.file("take.wav");
    Filename const name(path.c_str());
    WaveSampleFile writer;
    writer.setDescription(describe(SampleDescription::BIT_DEPTH_16, 2, 48000));
    writer.open(&name, 0, SampleFile::WRITE);
    std::vector<float> const signal = testSignal(500, 2);
    // Only 300 of the 500 frames are written, so the file is left in the middle of a take, with
    // the writer still open.
    writer.writeInterleavedSamples(signal.data(), 300);

    WaveSampleFile reader;
    reader.open(&name, 0, SampleFile::READ_STREAMING);
    EXPECT_TRUE(reader.isCurrentlyBeingWrittenElseWhere());
    // The length stays 0 although 300 frames have been handed to the writer: a header in progress
    // does not give a usable count.
    EXPECT_EQ(reader.getDescription().length, 0u);
    writer.flush();
    reader.rereadHeader(); // still "RREC": nothing changes
    EXPECT_TRUE(reader.isCurrentlyBeingWrittenElseWhere());
    EXPECT_EQ(reader.getDescription().length, 0u);

    // 300 stereo frames are 600 values, so the second part starts there and its 200 frames
    // complete the signal.
    writer.writeInterleavedSamples(signal.data() + 600, 200);
    writer.close();
    // The reader was opened before the final header existed. rereadHeader picks up the 300 + 200 =
    // 500 frames on the same open file, and the samples can then be read without opening it again.
    reader.rereadHeader();
    EXPECT_FALSE(reader.isCurrentlyBeingWrittenElseWhere());
    EXPECT_EQ(reader.getDescription().length, 500u);
    std::vector<float> const read = readAllFrames(reader);
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_EQ(read[i], quantised(SampleDescription::BIT_DEPTH_16, signal[i])) << i;
}

TEST(WaveSampleFileReader, RangesReadFromAFileOffsetAndZerosPastTheEnd) {
    TemporaryDirectory dir;
    std::string const wavePath = dir.file("inner.wav");
    std::vector<float> const signal = testSignal(100, 1);
    // The markers put a chunk right behind the samples, so a read past the end would bring in its
    // bytes if the reader did not stop at the last frame.
    writeFile(wavePath, describe(SampleDescription::BIT_DEPTH_FLOAT, 1, 44100), signal, {{0, 0}, {1, 1}});
    std::string const container = dir.file("container.bin");
    // Random bytes surround the wave file: 1000 in front, which open has to skip by its offset,
    // and 77 behind, which do not belong to it.
    ASSERT_EQ(engine::test::run("head -c 1000 /dev/urandom > " + container + " && cat " + wavePath + " >> "
                                + container + " && head -c 77 /dev/urandom >> " + container),
              0);

    WaveSampleFile wave;
    Filename const name(container.c_str());
    wave.open(&name, 1000, SampleFile::READ);
    ASSERT_EQ(wave.getDescription().length, 100u);
    // Byte positions count from the start of the wave file, not of the container: frame 2 of
    // 4-byte samples is at 80 + 2 * 4 = 88, without the 1000 bytes in front.
    EXPECT_EQ(wave.requestRange(SampleRange(2, 5)).start, 80 + 8);
    EXPECT_EQ(wave.requestRange(SampleRange(2, 5)).end, 80 + 20);
    base::core::SmartPtr<SampleData> out(new SampleData(10, 1));
    // Filled with 99 so that the zeros expected past the end must have been written by the read
    // and not have been there before.
    for (int i = 0; i < 10; ++i)
        out->data(0)[i] = 99.0f;
    // Frames 95 to 104: five of the file, then zeros in place of the chunk that follows the samples.
    EXPECT_TRUE(wave.readRange(SampleRange(95, 105), out.get()));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out->data(0)[i], i < 5 ? signal[size_t(95 + i)] : 0.0f) << i;
    // A range that out cannot take is refused and nothing is converted.
    EXPECT_FALSE(wave.readRange(SampleRange(0, 11), out.get()));
    // Twenty frames are asked for in a block of 64: the block keeps the requested length of 64,
    // and the samples fill only its beginning.
    std::unique_ptr<SampleData> block(wave.readRange(SampleRange(40, 60), 64));
    EXPECT_EQ(block->length(), 64u);
    EXPECT_EQ(block->data(0)[0], signal[40]);
    EXPECT_EQ(block->data(0)[19], signal[59]);
    // The rest of the block and the guard bytes on both sides are zero, though the block is not zeroed
    // before the read.
    for (int i = -16; i < 64 + 16; ++i) {
        if (i < 0 || i >= 20) {
            EXPECT_EQ(block->data(0)[i], 0.0f) << i;
        }
    }
    // A range that cannot be read gives a block of zeros.
    std::unique_ptr<SampleData> refused(wave.readRange(SampleRange(60, 40), 64));
    for (int i = -16; i < 64 + 16; ++i)
        EXPECT_EQ(refused->data(0)[i], 0.0f) << i;
}

// A header from pieces: "RIFF" size "WAVE" then the chunks as given (the RIFF size counts them).
std::string riff(std::string const& chunks, char const* id = "RIFF") {
    // The size covers "WAVE" and the chunks but not the id and the size field themselves. One
    // chunk of 4 data bytes is 12 bytes long, so the size is 16.
    uint32_t const size = uint32_t(4 + chunks.size());
    return std::string(id, 4) + std::string(reinterpret_cast<char const*>(&size), 4) + "WAVE" + chunks;
}

// claimedSize lets the header state a size that differs from the data actually there; a negative
// value means the true size.
std::string chunk(char const* id, std::string const& data, int64_t claimedSize = -1) {
    uint32_t const size = claimedSize < 0 ? uint32_t(data.size()) : uint32_t(claimedSize);
    std::string out = std::string(id, 4) + std::string(reinterpret_cast<char const*>(&size), 4) + data;
    // Chunks start at even positions. "abc" is followed by a zero byte that the size field does
    // not count: 8 + 3 + 1 bytes on disk, with 3 as the size.
    if (data.size() & 1)
        out += '\0';
    return out;
}

std::string format(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t blockAlign = 0) {
    // A blockAlign of 0 means the natural frame size, such as 2 * 16 / 8 = 4 bytes; another value
    // allows headers that understate or pad the frame.
    uint16_t const align = blockAlign ? blockAlign : uint16_t(channels * bits / 8);
    uint32_t const rate = 44100, byteRate = rate * align;
    std::string f(16, '\0');
    // Fields are copied to their fixed offsets in the 16-byte body, in the host's byte order,
    // which has to be little-endian as in the file.
    std::memcpy(&f[0], &tag, 2);
    std::memcpy(&f[2], &channels, 2);
    std::memcpy(&f[4], &rate, 4);
    std::memcpy(&f[8], &byteRate, 4);
    std::memcpy(&f[12], &align, 2);
    std::memcpy(&f[14], &bits, 2);
    return chunk("fmt ", f);
}

TEST(WaveSampleFileReader, HeadersAreReadAndRefusedAsTheirChunksSay) {
    TemporaryDirectory dir;
    std::string const samples(16, '\x10');
    struct Case {
        char const* name;
        std::string file;
        char const* error; // null: readable
        uint64_t length;
    };
    // The readable cases at the end show how length is derived: 16 bytes of 16-bit stereo are 4
    // frames, and still 4 when the header claims an align of 2, which would have given 8. In the
    // last one the padding byte after "abc" has to be skipped, or the format chunk would be missed
    // by one byte. A cut-off chunk header fails in the stream itself and so has a message of its
    // own.
    Case const cases[] = {
        {"tag 2", riff(format(2, 2, 16) + chunk("data", samples)), "Could not read wav File header.", 0},
        {"12 bits", riff(format(1, 2, 12) + chunk("data", samples)), "Could not read wav File header.", 0},
        {"float of 16 bits", riff(format(3, 1, 16) + chunk("data", samples)), "Could not read wav File header.", 0},
        {"no format", riff(chunk("LIST", "abcd")), "Could not read wav File header.", 0},
        {"not RIFF", "RIFX" + riff(format(1, 2, 16)).substr(4), "Could not read wav File header.", 0},
        {"samples before the format", riff(chunk("data", samples) + format(1, 2, 16)),
         "Could not read wav File header.", 0},
        {"three channels", riff(format(1, 3, 16) + chunk("data", std::string(18, '\0'))),
         "Could not read wav File header.", 0},
        {"no channels", riff(format(1, 0, 16) + chunk("data", samples)), "Could not read wav File header.", 0},
        {"a chunk larger than the file", riff(format(1, 2, 16) + chunk("LIST", "abcd", 0x7FFFFFF0)),
         "Could not read wav File header.", 0},
        {"samples past the end", riff(format(1, 2, 16) + chunk("data", samples, 1 << 30)),
         "Could not read wav File header.", 0},
        {"a short format", riff(chunk("fmt ", "abcd") + chunk("data", samples)), "Could not read wav File header.", 0},
        {"a chunk header cut off", riff(format(1, 2, 16) + "da"), "End of stream", 0},
        {"16-bit stereo", riff(format(1, 2, 16) + chunk("data", samples)), nullptr, 4},
        {"a block align raised to the frame", riff(format(1, 2, 16, 2) + chunk("data", samples)), nullptr, 4},
        {"an odd chunk before the format", riff(chunk("LIST", "abc") + format(1, 1, 8) + chunk("data", "xyz")),
         nullptr, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = dir.file("h.wav");
        {
            // The scope ends the stream, so its contents have reached the file before the reader
            // opens it.
            std::ofstream out(path, std::ios::binary);
            out << c.file;
        }
        WaveSampleFile wave;
        Filename const name(path.c_str());
        std::string const got = message([&] { wave.open(&name, 0, SampleFile::READ_STREAMING); });
        if (c.error) {
            // Searched for and not compared whole, so the message may carry more text around it.
            EXPECT_NE(got.find(c.error), std::string::npos) << got;
            // After a refusal neither the sample file nor the file beneath it may stay open, or
            // each rejected header would hold on to a handle.
            EXPECT_FALSE(wave.isOpen());
            EXPECT_FALSE(wave.file().isOpen());
            continue;
        }
        EXPECT_EQ(got, "no exception");
        EXPECT_EQ(wave.getDescription().length, c.length);
    }
}

TEST(WaveSampleFileReader, ChunksBeforeTheSamplesAreKeptAndFound) {
    TemporaryDirectory dir;
    std::string const path = dir.file("list.wav");
    {
        std::ofstream out(path, std::ios::binary);
        // The list chunk has odd length and stands before the format. The "QNWM" chunk holds two
        // arbitrary bytes, which shows that chunks are kept as they are, whatever their content.
        out << riff(chunk("LIST", "INFOabc") + format(1, 1, 16) + chunk("data", "abcd") + chunk("QNWM", "xy"));
    }
    WaveSampleFile wave;
    Filename const name(path.c_str());
    wave.open(&name, 0, SampleFile::READ_STREAMING);
    // Starts as true, so that the false expected below has to come from the call.
    bool afterData = true;
    // The cast gives null both for a chunk not found and for one of another type, so the single
    // assertion covers both.
    auto* list = dynamic_cast<WaveRawChunk*>(wave.findMetaChunk(riffId("LIST"), &afterData));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(afterData);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(list->dataPtr()), size_t(list->getSize())), "INFOabc");
    // An 8-byte header, 7 bytes of data and 1 of padding: the size with header counts the padding,
    // while getSize does not.
    EXPECT_EQ(list->getSizeWithHeader(), 16u);
    ASSERT_NE(wave.findMetaChunk(riffId("QNWM"), &afterData), nullptr);
    EXPECT_TRUE(afterData);
    // The position is optional: a null pointer is accepted when only the chunk matters.
    EXPECT_EQ(wave.findMetaChunk(riffId("cue "), nullptr), nullptr);
    EXPECT_EQ(wave.getDescription().length, 2u);
}

// Frames padded past their samples (a block align above the samples' size, even an odd one) put the
// samples at any byte: they are read as they lie, 16-bit, 32-bit and float alike.
TEST(WaveSampleFileReader, SamplesOfPaddedFramesAreReadWhereverTheyLie) {
    TemporaryDirectory dir;
    struct Case {
        uint16_t tag, bits, align;
        // The strings are built with explicit lengths, because the samples contain zero bytes that
        // would end a literal early. Little-endian 00 40 is 0x4000 = 16384, which over 32768 is
        // 0.5; 0x20000000 over 2^31 is 0.25.
        std::string frame0, frame1; // the sample bytes of each frame, the padding follows
        float value0, value1;
    } const cases[] = {
        {1, 16, 3, std::string("\x00\x40", 2), std::string("\x00\xC0", 2), 0.5f, -0.5f},
        {1, 32, 5, std::string("\x00\x00\x00\x20", 4), std::string("\x00\x00\x00\xE0", 4), 0.25f, -0.25f},
        {3, 32, 7, std::string("\x00\x00\x40\x3F", 4), std::string("\x00\x00\x80\xBF", 4), 0.75f, -1.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, align " + std::to_string(c.align));
        // One, one and three bytes of padding put the second frame at offsets 3, 5 and 7, none of
        // them aligned for its samples. The filler is not zero, so padding taken for sample data
        // would change the values.
        std::string const pad(c.align - c.bits / 8, '\x55');
        std::string const path = dir.file("padded.wav");
        {
            std::ofstream out(path, std::ios::binary);
            out << riff(format(c.tag, 1, c.bits, c.align) + chunk("data", c.frame0 + pad + c.frame1 + pad));
        }
        WaveSampleFile wave;
        Filename const name(path.c_str());
        wave.open(&name, 0, SampleFile::READ);
        // The length follows from the padded frame: 6, 10 and 14 bytes of data divided by 3, 5 and
        // 7 give 2 frames each.
        ASSERT_EQ(wave.getDescription().length, 2u);
        std::unique_ptr<SampleData> data(wave.readRange(SampleRange(0, 2), 2));
        EXPECT_EQ(data->data(0)[0], c.value0);
        EXPECT_EQ(data->data(0)[1], c.value1);
    }
}

// A chunk of no bytes is kept and copied out without a buffer.
TEST(WaveSampleFileReader, AnEmptyChunkIsKeptAndCopiesNothing) {
    TemporaryDirectory dir;
    std::string const path = dir.file("empty-chunk.wav");
    {
        std::ofstream out(path, std::ios::binary);
        // The empty chunk is a bare 8-byte header, and the "data" chunk has to be found directly
        // behind it.
        out << riff(format(1, 1, 16) + chunk("LIST", "") + chunk("data", "abcd"));
    }
    WaveSampleFile wave;
    Filename const name(path.c_str());
    wave.open(&name, 0, SampleFile::READ);
    SampleFileMetaChunk* list = wave.findMetaChunk(riffId("LIST"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getSize(), 0u);
    // A null destination is acceptable only because the size is 0 and nothing is copied.
    list->getData(nullptr);
    EXPECT_EQ(wave.getDescription().length, 2u);
}

} // namespace
