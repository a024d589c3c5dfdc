/*
 * Checks the audio file layer bottom to top: wave files and raw reads on temporary paths,
 * conversions between float and packed integer samples, sample buffers, and the media queue. The
 * wave tests that produce a file keep one order of calls (description, open, any samples, close)
 * and read the result through a separate stream, so they judge what is on disk and not what the
 * writer remembers. The interleaving test takes the single-sample functions as its reference for
 * the block functions. The queue test works on the queue MediaManager hands out, so it switches
 * realtime mode off again before it ends.
 */
#include "src/main/cpp/io/WaveSampleFile.h"
#include "base/core/Exception.h"
#include "base/core/Semaphore.h"
#include "base/core/StandardStreams.h"
#include "src/main/cpp/io/File.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/MediaQueue.h"
#include "src/main/cpp/io/SampleData.h"
#include "src/main/cpp/io/SampleFormatConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

// A path that cannot be opened gives an empty vector, not an error, so the tests assert the size
// before they index into the result.
std::vector<uint8_t> readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes ints so that character literals and values above 127 can stand in one list without a
// narrowing error; each is cut to its low eight bits.
std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

// Tests declare it before the object that opens the path, so it is destroyed after that object and
// the unlink comes last.
struct TempFile {
    TempFile() {
        // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal. It also creates the file; the descriptor is closed at once because
        // the code under test opens by path.
        char pattern[] = "/tmp/quenda-wave-XXXXXX";
        int fd = mkstemp(pattern);
        close(fd);
        path = pattern;
    }
    ~TempFile() { unlink(path.c_str()); }
    std::string path;
};

SampleDescription describe(SampleDescription::AudioBitDepth depth, uint32_t channels, uint32_t rate) {
    SampleDescription d;
    d.bitDepth = depth;
    d.channels = channels;
    d.sampleRate = rate;
    d.length = 1234; // setDescription drops it
    return d;
}

// The 80 bytes are 12 for RIFF, size and WAVE, 8 + 28 for the JUNK chunk, 8 + 16 for the format
// chunk and 8 for the data chunk's header. The RIFF size leaves out its own first 8 bytes, hence
// 72.
TEST(WaveSampleFile, AnEmptyStereo24BitFileIsAnEightyByteHeader) {
    TempFile file;
    Filename const name(file.path.c_str());
    WaveSampleFile wave;
    wave.setDescription(describe(SampleDescription::BIT_DEPTH_24, 2, 48000));
    EXPECT_EQ(wave.getDescription().length, 0u);
    wave.open(&name, 0, SampleFile::WRITE);
    // Read while the writer is still open: the whole header is on disk right after open, under the
    // tag RREC, which close replaces with RIFF.
    std::vector<uint8_t> const inProgress = readAll(file.path);
    ASSERT_EQ(inProgress.size(), 80u);
    EXPECT_EQ(std::string(inProgress.begin(), inProgress.begin() + 4), "RREC");
    wave.close();

    std::vector<uint8_t> expected =
        bytes({'R', 'I', 'F', 'F', 72, 0, 0, 0, 'W', 'A', 'V', 'E', 'J', 'U', 'N', 'K', 28, 0, 0, 0});
    // 20 bytes are listed so far; the JUNK chunk's 28 zero bytes bring it to 48, where the format
    // chunk starts.
    expected.resize(48, 0);
    // Fields are little-endian: 0x0000BB80 is 48000 frames a second, 0x00046500 is 288000 bytes a
    // second (48000 * 6), and 6 is the frame size of two 3-byte samples.
    std::vector<uint8_t> const format =
        bytes({'f',  'm',  't',  ' ',  16, 0, 0,  0, 1,   0,   2,   0,   0x80, 0xBB, 0, 0,
               0x00, 0x65, 0x04, 0x00, 6,  0, 24, 0, 'd', 'a', 't', 'a', 0,    0,    0, 0});
    expected.insert(expected.end(), format.begin(), format.end());
    EXPECT_EQ(readAll(file.path), expected);
}

// Three mono frames of 3 bytes make 9 bytes, and the pad makes 10, so the file is 80 + 10 = 90
// bytes long. The two size fields differ in whether they include that pad.
TEST(WaveSampleFile, OddSampleDataGetsAPadByteThatTheRiffSizeCounts) {
    TempFile file;
    Filename const name(file.path.c_str());
    WaveSampleFile wave;
    wave.setDescription(describe(SampleDescription::BIT_DEPTH_24, 1, 44100));
    wave.open(&name, 0, SampleFile::WRITE);
    float const frames[3] = {1.0f, -1.0f, 0.5f};
    wave.writeInterleavedSamples(frames, 3);
    wave.close();
    std::vector<uint8_t> const data = readAll(file.path);
    ASSERT_EQ(data.size(), 90u);
    EXPECT_EQ(data[4], 82); // 90 - 8
    EXPECT_EQ(data[76], 9); // data size without the pad
    // Low byte first: 1.0 clamps to 0x7FFFFF, -1.0 is 0x800000, 0.5 is 0x400000, and the last zero
    // is the pad.
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 80, data.end()),
              bytes({0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0x00}));
}

TEST(WaveSampleFile, ChannelArraysAreInterleavedAndFloatIsTagThree) {
    TempFile file;
    Filename const name(file.path.c_str());
    WaveSampleFile wave;
    wave.setDescription(describe(SampleDescription::BIT_DEPTH_FLOAT, 2, 96000));
    wave.open(&name, 0, SampleFile::WRITE);
    base::core::SmartPtr<SampleData> data(new SampleData(4, 2));
    for (int i = 0; i < 4; ++i) {
        data->data(0)[i] = float(i);
        data->data(1)[i] = -float(i);
    }
    wave.writeSamples(data.get(), 4);
    wave.writeSilence(1);
    wave.flush();
    // A flush puts the data on disk but does not finish the file: the tag stays RREC until close.
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(readAll(file.path).data()), 4), "RREC");
    wave.close();
    std::vector<uint8_t> const out = readAll(file.path);
    // Four written frames and one of silence, each two 4-byte floats.
    ASSERT_EQ(out.size(), 80u + 5 * 8);
    EXPECT_EQ(out[56], 3);
    float samples[10];
    std::memcpy(samples, out.data() + 80, sizeof samples);
    // Index is frame * 2 + channel: 2 and 3 are both channels of frame 1, 6 is frame 3 of the
    // first channel, and 8 begins the silent frame.
    EXPECT_EQ(samples[2], 1.0f);
    EXPECT_EQ(samples[3], -1.0f);
    EXPECT_EQ(samples[6], 3.0f);
    EXPECT_EQ(samples[8], 0.0f);
}

TEST(WaveSampleFile, WritingNeedsTheWriteModeAndModesAreChecked) {
    WaveSampleFile wave;
    float const frame[2] = {0, 0};
    // The catch is written out, where EXPECT_THROW would check only the type, because the message
    // is part of what is tested.
    try {
        wave.writeInterleavedSamples(frame, 1);
        ADD_FAILURE() << "no exception";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "Wave file not opened in write mode");
    }
    Filename const name("/tmp/never-written.wav");
    try {
        wave.open(&name, 0, SampleFile::SampleFileMode(7));
        ADD_FAILURE() << "no exception";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "Invalid File mode");
    }
}

TEST(MediaFile, OpeningAMissingFileFailsAndStaysClosed) {
    File file;
    Filename const name("/nonexistent/dir/take.wav");
    try {
        file.open(&name, File::MODE_READ, 0);
        ADD_FAILURE() << "no exception";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "Could not open File: /nonexistent/dir/take.wav");
    }
    // A failed open must leave the object in the closed mode, not in the mode that was asked for.
    EXPECT_EQ(file.getMode(), File::MODE_CLOSED);
    // The extension is matched without regard to case and only in the last path component, so a
    // dot in a directory name does not count.
    EXPECT_TRUE(Filename("/a/b.c/take.WAV").hasExtension("wav"));
    EXPECT_FALSE(Filename("/a/b.wav/take").hasExtension("wav"));
}

TEST(MediaFile, ReadsStopAtTheEndOfTheFile) {
    TempFile temp;
    {
        // The inner scope closes the stream, so all bytes are in the file before File opens it.
        std::ofstream out(temp.path, std::ios::binary);
        out << std::string(140, 'x');
    }
    File file;
    Filename const name(temp.path.c_str());
    file.open(&name, File::MODE_READ, 0);
    // With the data starting at byte 100 of 140, positions count from there: tell gives 0 and 40
    // bytes remain. A read that gets some bytes returns the short count; one that starts at the
    // end throws.
    file.setFileDataOffset(100);
    file.seek(0, File::SEEK_FROM_DATA_OFFSET);
    EXPECT_EQ(file.tell(), 0);
    char buffer[100];
    EXPECT_EQ(file.read(buffer, 100), 40u);
    EXPECT_THROW(file.read(buffer, 100), base::core::EOSException);
}

TEST(MediaFile, AMappedViewStartsAtItsByteWhereverThePagesBegin) {
    TempFile temp;
    std::string bytes(3 * 4096 + 333, '\0');
    // i * 7 alone repeats every 256 bytes, so every page would look the same; the i / 251 term
    // makes a view that is off by a page differ.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    {
        std::ofstream out(temp.path, std::ios::binary);
        out << bytes;
    }
    File file;
    Filename const name(temp.path.c_str());
    file.open(&name, File::MODE_READ, 0);
    // The data offset and range starts fall before, on and after page boundaries.
    struct Case {
        uint64_t dataOffset;
        int64_t start, end;
    } const cases[] = {{0, 0, 10},      {44, 0, 100},       {44, 4052, 4100},
                       {4096, 0, 4096}, {5000, 3000, 7000}, {1, 4094, 4097}};
    for (Case const& c : cases) {
        file.setFileDataOffset(c.dataOffset);
        // Each view is used up before the next mapView call; nothing here relies on an earlier
        // view staying valid.
        auto const* view = static_cast<unsigned char const*>(file.mapView(SampleRange(c.start, c.end)));
        ASSERT_NE(view, nullptr) << c.dataOffset << " " << c.start;
        for (int64_t i = 0; i < c.end - c.start; ++i)
            ASSERT_EQ(view[i], (unsigned char)bytes[size_t(c.dataOffset + uint64_t(c.start + i))])
                << c.dataOffset << " " << c.start << " " << i;
    }
    file.close();
}

TEST(SampleFormat, IntegerConversionsRoundAndClamp) {
    // Full scale is 32768, one more than the largest positive value, so 1.0 clamps while -1.0 fits
    // exactly.
    EXPECT_EQ(floatToI16(1.0f), 32767);
    EXPECT_EQ(floatToI16(-1.0f), -32768);
    EXPECT_EQ(floatToI24(1.0f), 0x7FFFFF);
    EXPECT_EQ(floatToI24(-1.0f), -0x800000);
    EXPECT_EQ(floatToI32(1.5f), 2147483647);
    EXPECT_EQ(floatToI32(-1.0f), int32_t(-2147483647 - 1));
    EXPECT_EQ(floatToI32(0.5f), 1073741824);

    // Eight-bit samples are unsigned with 128 as zero: (255 - 128) / 128 = 0.9921875.
    uint8_t const eight[3] = {128, 0, 255};
    float l[3];
    float* channels[1] = {l};
    deInterleaveI8toFloat(eight, channels, 3, 1);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_EQ(l[1], -1.0f);
    EXPECT_EQ(l[2], 0.9921875f);
    // The top byte carries the sign: three 0xFF bytes must read as -1, not as 16777215.
    uint8_t const minusOne[3] = {0xFF, 0xFF, 0xFF};
    deInterleaveI24LEtoFloat(minusOne, channels, 1, 1);
    EXPECT_EQ(l[0], -1.0f / 8388608.0f);
    EXPECT_EQ(alignSizeToWordBoundary(7), 8u);
    EXPECT_EQ(alignSizeToWordBoundary(8), 8u);
    // Positions carry 32 fractional bits: 1.5 * 2^32 equals 3 * 2^31.
    EXPECT_EQ(toSamplePos(1.5), int64_t(3) << 31);
}

// The block conversions of one and two channels give, byte for byte, the single-sample rules: ties to
// even, clamping at both ends, NaN to the low end, and the frames after the last whole block.
TEST(SampleFormat, InterleavingConvertsEverySampleByTheSingleSampleRule) {
    // The scaled halves are ties: 0.5 goes to 0, 1.5 to 2 and 2.5 to 2. 32767.5 would round up to
    // 32768 and so has to clamp as well.
    std::vector<float> const specials = {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -7.0f, 0.5f / 32768.0f, 1.5f / 32768.0f,
                                         2.5f / 8388608.0f, -0.5f / 8388608.0f, 32767.5f / 32768.0f,
                                         std::nanf(""), INFINITY, -INFINITY, 1e-40f, 0.123456f, -0.987654f};
    // The frame counts lie at and around 4 and 8, with 0 and 17 at the ends, so empty input, whole
    // blocks and leftover frames all occur.
    for (int channelCount : {1, 2, 3})
        for (int frames : {0, 1, 3, 4, 7, 8, 9, 13, 17}) {
            SCOPED_TRACE(std::to_string(channelCount) + " channels, " + std::to_string(frames) + " frames");
            std::vector<std::vector<float>> data(size_t(channelCount), std::vector<float>(size_t(frames), 0.0f));
            std::vector<float const*> channels;
            for (int c = 0; c < channelCount; ++c) {
                // The c * 5 shift gives the channels different values, so swapped channels show:
                // in stereo, frame 1 takes specials[2] and specials[7]. Since 17 shares no factor
                // with 1, 2 or 3, a run of 17 frames brings every special into every channel.
                for (int i = 0; i < frames; ++i)
                    data[size_t(c)][size_t(i)] = specials[size_t(i * channelCount + c * 5) % specials.size()];
                channels.push_back(data[size_t(c)].data());
            }
            size_t const samples = size_t(frames) * size_t(channelCount);
            // Each output has one element more than needed, preset to a marker that is checked
            // after the conversion.
            std::vector<int16_t> i16(samples + 1, 0x5A5A);
            std::vector<uint8_t> i24(3 * samples + 1, 0x5A);
            std::vector<float> f32(samples + 1, 9.0f);
            interleaveI16LEfromFloat(channels.data(), i16.data(), frames, channelCount);
            interleaveI24LEfromFloat(channels.data(), i24.data(), frames, channelCount);
            interleaveF32LEfromFloat(channels.data(), f32.data(), frames, channelCount);
            for (size_t s = 0; s < samples; ++s) {
                // Undoes the interleaving: in stereo, sample 5 is channel 1, frame 2.
                float const x = data[s % size_t(channelCount)][s / size_t(channelCount)];
                ASSERT_EQ(i16[s], floatToI16(x)) << s;
                int32_t const v = floatToI24(x);
                ASSERT_EQ(i24[3 * s], uint8_t(v)) << s;
                ASSERT_EQ(i24[3 * s + 1], uint8_t(v >> 8)) << s;
                ASSERT_EQ(i24[3 * s + 2], uint8_t(v >> 16)) << s;
                // Compares bits, because NaN is unequal to itself and -0.0 equals 0.0 under ==.
                ASSERT_EQ(std::memcmp(&f32[s], &x, 4), 0) << s;
            }
            // Nothing written past the last sample.
            EXPECT_EQ(i16[samples], 0x5A5A);
            EXPECT_EQ(i24[3 * samples], 0x5A);
            EXPECT_EQ(f32[samples], 9.0f);
        }
    float const mono[9] = {0.25f, -0.25f, 1.0f, -1.0f, 0.5f, 2.0f, -2.0f, 0.0f, 0.75f};
    uint8_t packed[27];
    convertFloatToI24LE(mono, packed, 9);
    for (int i = 0; i < 9; ++i) {
        int32_t const v = floatToI24(mono[i]);
        EXPECT_EQ(packed[3 * i], uint8_t(v));
        EXPECT_EQ(packed[3 * i + 2], uint8_t(v >> 16));
    }
}

// The 16-bit reading of one and two channels (a block at a time) gives every sample value / 32768 exactly,
// the extremes included, and writes no frame past the last.
TEST(SampleFormat, SixteenBitReadingGivesEverySampleOver32768) {
    std::vector<int16_t> const specials = {0, 1, -1, 32767, -32768, 12345, -12345, 256, -256, 2, 16384, -16385, 7};
    for (int channelCount : {1, 2, 3})
        for (int frames : {0, 1, 3, 4, 5, 8, 11, 17}) {
            SCOPED_TRACE(std::to_string(channelCount) + " channels, " + std::to_string(frames) + " frames");
            size_t const samples = size_t(frames) * size_t(channelCount);
            // One byte of offset: a file's data need not be aligned to the sample size.
            std::vector<uint8_t> bytes(2 * samples + 1, 0);
            for (size_t s = 0; s < samples; ++s) {
                // A step of 7 through 13 values meets each of them once in any 13 samples in a
                // row; the first two are 32767 and 16384. The check below repeats the same
                // formula.
                int16_t const v = specials[(s * 7 + 3) % specials.size()];
                bytes[1 + 2 * s] = uint8_t(uint16_t(v));
                bytes[2 + 2 * s] = uint8_t(uint16_t(v) >> 8);
            }
            // The marker 9.0 lies outside the range of any converted sample, so an extra frame
            // written would be noticed.
            std::vector<std::vector<float>> data(size_t(channelCount), std::vector<float>(size_t(frames) + 1, 9.0f));
            std::vector<float*> channels;
            for (auto& channel : data)
                channels.push_back(channel.data());
            deInterleaveI16LEtoFloat(bytes.data() + 1, channels.data(), frames, channelCount);
            for (size_t s = 0; s < samples; ++s) {
                float const expected = float(specials[(s * 7 + 3) % specials.size()]) / 32768.0f;
                float const got = data[s % size_t(channelCount)][s / size_t(channelCount)];
                // An exact match is fair: a 16-bit integer fits a float's mantissa, and dividing
                // by a power of two loses nothing.
                ASSERT_EQ(std::memcmp(&got, &expected, 4), 0) << s;
            }
            for (auto const& channel : data)
                EXPECT_EQ(channel[size_t(frames)], 9.0f);
        }
}

TEST(SampleFormat, DitherIsTriangularWithinOneLsbAndAbsentForFloat) {
    std::vector<float> samples(2048, 0.0f);
    // Float depth leaves the buffer at zero, so the 16-bit call below starts from silence and its
    // output is the dither itself.
    ditherTriangular(samples.data(), SampleDescription::BIT_DEPTH_FLOAT, 2048);
    for (float v : samples)
        ASSERT_EQ(v, 0.0f);
    ditherTriangular(samples.data(), SampleDescription::BIT_DEPTH_16, 2048);
    double sum = 0;
    for (float v : samples) {
        ASSERT_LE(std::abs(v), 1.0f / 32768.0f);
        sum += v;
    }
    // For independent triangular noise the mean of 2048 values strays by about 0.009 of a step, so
    // a limit of 0.1 leaves wide room.
    EXPECT_LT(std::abs(sum / 2048), 0.1 / 32768.0); // centred
    EXPECT_EQ(getLSBGain(SampleDescription::BIT_DEPTH_24), 1.0f / 8388608.0f);
}

TEST(SampleData, ChannelsHaveZeroedGuardBytesAndAlignedStarts) {
    base::core::SmartPtr<SampleData> data(new SampleData(5, 2, 1, false));
    for (unsigned c = 0; c < 2; ++c) {
        float const* p = data->data(c);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
        // Five frames are padded to eight, with sixteen more floats on each side, so indexes -16
        // to 23 are readable and zero.
        for (int i = -16; i < 8 + 16; ++i)
            ASSERT_EQ(p[i], 0.0f) << c << " " << i;
    }
    // addData runs in steps of eight frames.
    base::core::SmartPtr<SampleData> other(new SampleData(8, 2));
    for (int i = 0; i < 8; ++i)
        other->data(0)[i] = 1.0f;
    base::core::SmartPtr<SampleData> sum(new SampleData(8, 2));
    // Three frames are asked for, yet index 7 changes: both buffers need room for the count
    // rounded up to eight.
    sum->addData(other.get(), 0, 0, 3);
    EXPECT_EQ(sum->data(0)[7], 1.0f);
}

// Counts in its destructor, so the count shows that the queue deleted the job, not merely that it
// ran. The counter and semaphore belong to the test and must outlive the job.
class CountingJob : public MediaQueueJob {
public:
    CountingJob(int* count, base::core::Semaphore* done = nullptr) : mCount(count), mDone(done) {}
    ~CountingJob() override { ++*mCount; }
    void perform() override {
        if (mDone)
            mDone->release(1);
    }

private:
    int* mCount;
    base::core::Semaphore* mDone;
};

class FailingJob : public MediaQueueJob {
public:
    void perform() override { throw base::core::IOException(base::core::String("no disk")); }
};

TEST(MediaQueue, JobsRunAtOnceUnlessRealtimeAndFailuresAreReported) {
    MediaQueue& queue = MediaManager::getQueue();
    ASSERT_FALSE(queue.isRealtime());
    EXPECT_TRUE(queue.isInMediaManagerThread());
    int deleted = 0;
    // Capture begins before the first enqueue because the job runs, and its failure is printed,
    // inside that call.
    testing::internal::CaptureStdout();
    queue.enqueue(new FailingJob);
    // Queued after the failing job to show that an exception does not stop later jobs.
    queue.enqueue(new CountingJob(&deleted));
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(deleted, 1); // ran and deleted before enqueue returned
    EXPECT_NE(out.find("MediaQueue exception:no disk\n"), std::string::npos) << out;

    base::core::Semaphore done(0);
    MediaManager::setIsRealtime(true);
    MediaManager::setIsRealtime(true); // one thread
    // Without realtime the calling thread counts as the media thread; once the queue has its own,
    // it no longer does.
    EXPECT_FALSE(queue.isInMediaManagerThread());
    queue.enqueue(new CountingJob(&deleted, &done));
    MediaManager::wakeUp();
    // The semaphore is released inside perform, before the job is deleted, so the wait alone does
    // not prove the deletion. The count is read only after realtime mode is off.
    done.wait(); // run by the "Media Queue" thread
    MediaManager::setIsRealtime(false);
    EXPECT_EQ(deleted, 2);
}

} // namespace
